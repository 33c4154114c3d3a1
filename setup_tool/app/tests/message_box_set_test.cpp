// The eight prepared message boxes: built once with their texts and styles,
// shown through the presenter.

#include "setup_tool/app/message_box_set.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace hvx::setup {
namespace {

// Compares each prepared box with the row at the same index, so the order of the rows is part of
// the expectation and a new box needs its row at its own index.
TEST(MessageBoxSet, BoxesCarryTheirTitlesTextsAndStyles) {
    struct row {
        const char* title;
        const char* text;
        long style;
    };
    // The styles are sums of wxWidgets flags: 260 is wxOK (4) plus the exclamation icon (256), and
    // 2052 is wxOK (4) plus the information icon (2048).
    const row rows[kMessageBoxCount] = {
        {"Warning!!",
         "SD card is not present in DVR.\nPlease safely eject the DVR,\ninsert a SD card and then re-connect.", 260},
        {"Information", "The option is saved.\nPlease restart the application\nfor changes take effect.", 2052},
        {"Warning!!", "The custom date cannot be set before year 2010\nand beyond year 2026.", 260},
        {"Warning!!", "The files beyond year 2026 cannot be renamed.\nPlease rename, backup or delete manually.", 260},
        {"Warning!!", "Please choose one profile before sync settings.", 260},
        {"Warning!!",
         "The DVR cannot be written: this user may only read it.\nNothing was saved. On Linux, have the kit's "
         "udev rule\ninstalled (package hvx-cam-udev), unplug the DVR and plug\nit in again (or run \"udevadm "
         "trigger\" as root), then\nsync again.",
         260},
        {"Warning!!", "The DVR did not take the change; it was not saved.\nPlease safely eject the DVR, re-connect it\nand sync again.",
         260},
        {"Warning!!",
         "The option could not be saved:\nthe preferences cannot be written.\nThe next start keeps the previous option.",
         260},
    };
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    {
        // The inner block ends the set before the parent is destroyed, so the set never outlives
        // the window it was given.
        message_box_set set(parent);
        for (int i = 0; i < kMessageBoxCount; ++i) {
            SCOPED_TRACE(i);
            wxMessageDialog* box = set.box(i);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetTitle(), rows[i].title);
            EXPECT_EQ(box->GetMessage(), rows[i].text);
            // The mask keeps the OK and icon bits alone; other bits in the style, such as
            // centring, do not affect the comparison.
            EXPECT_EQ(box->GetMessageDialogStyle() & (wxOK | wxICON_MASK), rows[i].style);
        }
        // The indexes just outside the range, -1 and the count itself, give null rather than a
        // box.
        EXPECT_EQ(set.box(-1), nullptr);
        EXPECT_EQ(set.box(kMessageBoxCount), nullptr);
    }
    parent->Destroy();
}

TEST(MessageBoxSet, ShowGoesThroughThePresenterWithTheSameBoxEachTime) {
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    {
        message_box_set set(parent);
        std::vector<std::pair<int, wxMessageDialog*>> shown;
        // Stands in for the modal display, which would block the test waiting for a click. It
        // records the address of the box, so the checks below can tell a reused box from an equal
        // one.
        set.set_presenter([&](int index, wxMessageDialog& box) {
            shown.emplace_back(index, &box);
            return int(wxID_OK);
        });
        EXPECT_EQ(set.show(4), wxID_OK);
        EXPECT_EQ(set.show(4), wxID_OK);
        // An index past the end returns wxID_NONE without reaching the presenter, which is why
        // three calls leave two records.
        EXPECT_EQ(set.show(kMessageBoxCount), wxID_NONE);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].first, 4);
        EXPECT_EQ(shown[0].second, set.box(4));
        EXPECT_EQ(shown[1].second, set.box(4));
        // Built while its window was hidden, shown over it all the same.
        EXPECT_EQ(set.box(4)->GetParent(), parent);
    }
    parent->Destroy();
}

}  // namespace
}  // namespace hvx::setup
