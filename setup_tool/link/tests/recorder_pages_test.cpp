// Short answers from a recorder: the data phase moved fewer bytes than the
// page needs, with status GOOD. Such a read must fail and leave the caller's
// bytes alone, never hand on zeros as a clock or settings block.

#include "setup_tool/link/recorder_pages.h"
#include "setup_tool/link/recorder_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace hvx::setup {
namespace {

// Answers every command GOOD, filling `answered` bytes of the data phase.
class short_answer_volume : public platform::Volume {
public:
    explicit short_answer_volume(std::size_t answered) : answered_(answered) {}

    platform::ScsiResult pass_through(platform::ScsiCommand& command) override {
        platform::ScsiResult result;
        result.transport = platform::TransportResult::Ok;
        result.status = 0;
        const std::size_t n = std::min(answered_, command.data.size());
        std::fill_n(command.data.begin(), n, std::uint8_t(0x5A));
        if (command.cdb[0] == 0x12 && n >= 12) {
            const char vendor[] = {'H', 'V', 'X', 0};
            std::copy(vendor, vendor + 4, command.data.begin() + 8);
        }
        result.residual = command.data.size() - n;
        return result;
    }
    std::optional<platform::DiskGeometry> geometry() override { return std::nullopt; }

private:
    std::size_t answered_;
};

TEST(RecorderPages, AReadAnsweredShortFailsAndLeavesTheCallersBytes) {
    struct Case {
        std::uint8_t page;
        std::size_t page_size;
        std::size_t answered;  // bytes of the 63-byte data phase
        bool ok;
    };
    // Six bytes of mode header precede the page.
    const Case cases[] = {
        {PAGE_INFO, 32, 63, true},     {PAGE_INFO, 32, 38, true},     {PAGE_INFO, 32, 37, false},
        {PAGE_INFO, 32, 8, false},     {PAGE_CLOCK, 12, 18, true},    {PAGE_CLOCK, 12, 17, false},
        {PAGE_SETTINGS, 48, 54, true}, {PAGE_SETTINGS, 48, 53, false}, {PAGE_SCHEDULE, 48, 0, false},
    };
    for (const auto& c : cases) {
        short_answer_volume volume(c.answered);
        std::array<std::uint8_t, 48> out;
        out.fill(0xC3);
        const bool ok = read_recorder_page(volume, c.page, 0, std::span(out.data(), c.page_size));
        EXPECT_EQ(ok, c.ok) << "page " << int(c.page) << ", " << c.answered << " bytes answered";
        const std::uint8_t expected = c.ok ? 0x5A : 0xC3;
        EXPECT_TRUE(std::all_of(out.begin(), out.begin() + long(c.page_size), [&](auto b) { return b == expected; }))
            << "page " << int(c.page) << ", " << c.answered << " bytes answered";
    }
}

TEST(RecorderPages, AnInquiryTooShortForTheVendorFieldIsNoAnswer) {
    const std::pair<std::size_t, bool> cases[] = {{63, true}, {36, true}, {35, false}, {12, false}, {0, false}};
    for (auto [answered, ok] : cases) {
        short_answer_volume volume(answered);
        auto data = query_inquiry(volume);
        EXPECT_EQ(data.has_value(), ok) << answered << " bytes answered";
        if (data) {
            EXPECT_TRUE(is_recorder_identity(*data));
        }
    }
}

}  // namespace
}  // namespace hvx::setup
