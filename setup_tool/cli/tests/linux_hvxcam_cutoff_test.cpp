// A schedule load the recorder cuts off part way: hvxcam says the schedule
// may be partly written, and the same command again completes it. The cut is
// made with the immutable flag of a Linux file system (a Linux ioctl), so
// this file is built on Linux only.

#include "setup_tool/cli/schedule_text.h"
#include "setup_tool/cli/tests/hvxcam_program.h"
#include "setup_tool/scheduler/scheduler_chunk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hvx::setup::cli {
namespace {

std::vector<scheduler_slot> slots_of(const sim::RecorderState& s, int chunks) {
    std::unique_ptr<scheduler_model> model;
    for (int i = 0; i < chunks; ++i)
        EXPECT_EQ(read_chunk(model, s.chunks[std::size_t(i)]), chunk_status::ok);
    return model ? model->slots : std::vector<scheduler_slot>{};
}

const std::string kWeek = "kind 3\nMon 08:00-18:00 record\nSat 22:00-24:00 record,motion\n";

// Marks a file immutable while it lives: it still reads, but replacing it
// fails, so every write to a virtual recorder is not taken. Needs the right
// to set the flag and a file system that keeps it.
class immutable_file {
public:
    explicit immutable_file(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY)) {
        int flags = 0;
        set_ = fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
               (flags |= FS_IMMUTABLE_FL, ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~immutable_file() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    immutable_file(const immutable_file&) = delete;
    immutable_file& operator=(const immutable_file&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

TEST_F(HvxcamProgram, AScheduleSendCutOffSaysItMayBePartlyWrittenAndAgainCompletesIt) {
    add("cam", "R45", 'E');
    ASSERT_EQ(run({"schedule", "load", write_file("week.txt", kWeek).string(), "--schedule-mode"}).status, 0);
    const std::string other = "kind 3\nTue 00:00-06:00 record,voice\n";
    auto file = write_file("other.txt", other);
    {
        immutable_file lock(bus.state_file("cam"));
        if (!lock.set())
            GTEST_SKIP() << "the immutable flag cannot be set here";
        auto r = run({"schedule", "load", file.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_HAS(r.err, "did not take the write");
        EXPECT_HAS(r.err, "hvxcam: the schedule may be partly written (some days new, some old). "
                          "Running the same command again completes it\n");
        r = run({"write-settings", "--bytes", std::string(94, '0') + "01"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find("partly written"), std::string::npos) << "no schedule was sent";
    }
    auto r = run({"schedule", "load", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto expected = parse_schedule_text(other, 3);
    ASSERT_TRUE(expected.model);
    EXPECT_EQ(slots_of(state("cam"), 3), expected.model->slots);
}

}  // namespace
}  // namespace hvx::setup::cli
