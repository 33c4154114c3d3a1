/*
 * Checks how the recorder module finds recorders on drive letters, against a simulated bus of
 * devices. One message leads to the next: a scan asks about letters, a handled arrival registers
 * the drive and may choose it, and the handled choice reports the card and asks for a read. The
 * module is attached to the capturing observer and not to itself, so each test delivers the next
 * message by hand.
 */
#include "platform/virtual/virtual_device_bus.h"
#include "setup_tool/link/dvr_interface.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace hvx::setup {
namespace {

// Records what a module sends, synchronously, without a worker.
class capture : public observer {
public:
    capture() : observer(nullptr, nullptr) {}
    void enqueue(message* m) override {
        sent.push_back({m->type, payload_letter(m->data)});
        if (m->release())
            delete m;
    }
    std::vector<std::pair<std::uint32_t, char>> sent;
};

class DriveDetection : public ::testing::Test {
protected:
    // The recorder is built from platform_, whose initialiser runs first because it is declared
    // earlier. out is declared last and so destroyed first, hence the detach in the destructor.
    DriveDetection() : bus(folder.path()), recorder(*platform_) { recorder.attach(&out); }
    ~DriveDetection() override { recorder.detach(&out); }

    void add(const std::string& name, char letter, bool card = true, const std::string& vendor = "HVX",
             const std::string& pad = "zero", const std::string& type = "removable") {
        sim::SimFolder::CreateOptions o;
        o.description.letter = letter;
        o.letter_given = true;
        o.description.vendor = vendor;
        o.description.vendor_padding = pad;
        o.description.drive_type = type;
        o.card = card;
        // create() returns an empty text or the reason for refusing. A failed ASSERT leaves only
        // this helper, and the test goes on.
        ASSERT_EQ(bus.create(name, o), "");
    }
    void deliver(std::uint32_t type, char letter) {
        message m(1, nullptr, type, letter_payload(letter));
        recorder.handle(m);
    }

    testing::temp_folder folder;
    sim::SimFolder bus;
    std::unique_ptr<platform::Platform> platform_ = platform::make_virtual_platform(folder.path().string());
    dvr_interface recorder;
    capture out;
};

using sent_list = std::vector<std::pair<std::uint32_t, char>>;

// Each refused device differs from an accepted recorder in one property. HVXCAM begins with the
// right letters, but the byte after them is C where a zero is required.
TEST_F(DriveDetection, RecorderTestByDriveTypeAndVendorField) {
    add("recorder", 'E');
    add("padded", 'F', true, "HVX", "space");
    add("stick", 'G', true, "SanDisk");
    add("fixed", 'H', true, "HVX", "zero", "fixed");
    add("longer", 'I', true, "HVXCAM");
    EXPECT_TRUE(recorder.is_recorder('E'));
    EXPECT_FALSE(recorder.is_recorder('F')) << "SCSI blank padding is not the zero the recorder sends";
    EXPECT_FALSE(recorder.is_recorder('G'));
    EXPECT_FALSE(recorder.is_recorder('H'));
    EXPECT_FALSE(recorder.is_recorder('I'));
    EXPECT_FALSE(recorder.is_recorder('J')) << "no drive";
}

// D to Z are 23 letters. None of them holds a drive at the first scan, so the scan asks without
// looking; handling the arrival decides, and once E is registered 22 remain.
TEST_F(DriveDetection, ScanAsksAboutEveryUnregisteredLetterFromD) {
    add("recorder", 'C');  // never scanned
    recorder.scan();
    ASSERT_EQ(out.sent.size(), 23u);
    EXPECT_EQ(out.sent.front(), std::make_pair(std::uint32_t(MSG_DRIVE_ARRIVED), 'D'));
    EXPECT_EQ(out.sent.back(), std::make_pair(std::uint32_t(MSG_DRIVE_ARRIVED), 'Z'));

    add("e", 'E');
    deliver(MSG_DRIVE_ARRIVED, 'E');
    out.sent.clear();
    recorder.scan();
    EXPECT_EQ(out.sent.size(), 22u) << "a registered letter is not scanned again";
}

TEST_F(DriveDetection, ArrivalOfARecorderWithCardChoosesItAndReadsIt) {
    add("recorder", 'E');
    deliver(MSG_DRIVE_ARRIVED, 'E');
    deliver(MSG_DRIVE_ARRIVED, 'E');  // sent twice: registered once
    EXPECT_EQ(out.sent, (sent_list{{MSG_RECORDER_CHOSEN, 'E'}}));
    EXPECT_EQ(recorder.registry().state_of('E'), FILES_MISSING);
    out.sent.clear();
    deliver(MSG_RECORDER_CHOSEN, 'E');
    EXPECT_EQ(out.sent, (sent_list{{MSG_RECORDER_WITH_CARD, 'E'}, {MSG_READ_ALL_PAGES, 'E'}}));
}

// The arrival chooses the drive without regard to the card; the handled choice is what looks for
// it. The letter stays registered, so a second arrival changes nothing.
TEST_F(DriveDetection, RecorderWithoutCardIsReportedAndStaysRegistered) {
    add("recorder", 'E', false);
    deliver(MSG_DRIVE_ARRIVED, 'E');
    deliver(MSG_RECORDER_CHOSEN, 'E');
    EXPECT_EQ(out.sent, (sent_list{{MSG_RECORDER_CHOSEN, 'E'}, {MSG_RECORDER_NO_CARD, 'E'}}));
    ASSERT_EQ(bus.insert_card("recorder"), "");
    out.sent.clear();
    deliver(MSG_DRIVE_ARRIVED, 'E');
    EXPECT_TRUE(out.sent.empty()) << "a card inserted later needs a re-plug";
}

// With all four files on the card the drive is registered, which keeps later scans off it, but no
// choice is sent.
TEST_F(DriveDetection, RecorderWithAllMarkerFilesIsRegisteredButNeverServed) {
    add("recorder", 'E');
    for (const char* name : {"info.dat", "schedule.dat", "settings.dat", "time.dat"})
        std::ofstream(bus.device_folder("recorder") / "card" / name) << "x";
    deliver(MSG_DRIVE_ARRIVED, 'E');
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(recorder.registry().state_of('E'), FILES_ALL_PRESENT);
    ASSERT_EQ(bus.unplug("recorder"), "");
    deliver(MSG_DRIVE_MAY_HAVE_LEFT, 'E');
    EXPECT_TRUE(out.sent.empty()) << "no recorder-gone for a drive that was never served";
    EXPECT_FALSE(recorder.registry().contains('E'));
}

TEST_F(DriveDetection, MarkerFileThatIsAFolderDoesNotCount) {
    add("recorder", 'E');
    auto card = bus.device_folder("recorder") / "card";
    for (const char* name : {"info.dat", "schedule.dat", "settings.dat"})
        std::ofstream(card / name) << "x";
    // Three files and one folder: a name that merely exists is not enough.
    std::filesystem::create_directory(card / "time.dat");
    EXPECT_FALSE(recorder.all_marker_files_present('E'));
}

TEST_F(DriveDetection, OnlyTheFirstOfTwoRecordersIsServed) {
    add("first", 'E');
    add("second", 'F');
    deliver(MSG_DRIVE_ARRIVED, 'E');
    deliver(MSG_DRIVE_ARRIVED, 'F');
    EXPECT_EQ(out.sent, (sent_list{{MSG_RECORDER_CHOSEN, 'E'}}));

    out.sent.clear();
    ASSERT_EQ(bus.unplug("second"), "");
    // This only asks about the registered letters, E still plugged in as well as F; handling each
    // message finds out which drive is gone.
    recorder.check_known_drives();
    EXPECT_EQ(out.sent, (sent_list{{MSG_DRIVE_MAY_HAVE_LEFT, 'E'}, {MSG_DRIVE_MAY_HAVE_LEFT, 'F'}}));
    out.sent.clear();
    deliver(MSG_DRIVE_MAY_HAVE_LEFT, 'E');  // still answers: stays
    deliver(MSG_DRIVE_MAY_HAVE_LEFT, 'F');
    // F was never chosen, yet its departure is announced; the bridge ignores such a message for a
    // drive it does not serve.
    EXPECT_EQ(out.sent, (sent_list{{MSG_RECORDER_GONE, 'F'}}));
    EXPECT_TRUE(recorder.registry().contains('E'));
}

}  // namespace
}  // namespace hvx::setup
