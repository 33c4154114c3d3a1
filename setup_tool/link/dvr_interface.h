#pragma once
// The recorder module: finds recorder drives, picks the one to serve, checks
// its card, and (on its worker thread) talks to it.

#include "platform/device_lock.h"
#include "platform/platform.h"
#include "setup_tool/link/drive_registry.h"
#include "setup_tool/link/observer.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>

namespace hvx::setup {

class dvr_interface : public module {
public:
    explicit dvr_interface(platform::Platform& platform);
    ~dvr_interface() override;

    // User-interface thread: one drive-arrived message per unregistered letter D-Z.
    void scan();
    // User-interface thread: one drive-may-have-left message per registered letter.
    void check_known_drives();

    bool is_recorder(char letter);
    bool has_card(char letter);
    bool all_marker_files_present(char letter);

    const drive_registry& registry() const { return registry_; }

    // Any thread: a program that took the lock of the recorder at `letter`
    // for a whole job hands it over; the writes to that recorder then use it
    // instead of taking their own, until this module ends.
    void keep_write_lock(char letter, std::unique_ptr<platform::DeviceLock> lock);
    // Before the first write: where the writes' device locks live (empty: the
    // place the environment's backend uses; tests point it at their own bus).
    void set_lock_folder(std::filesystem::path folder) { lock_folder_ = std::move(folder); }

    void handle(const message& m) override;

protected:
    virtual void on_drive_arrived(char letter);
    virtual void on_drive_may_have_left(char letter);
    virtual void on_recorder_chosen(char letter);
    // Every page command checks the card first and reports a missing one.
    bool card_or_report(char letter);
    void on_read_all_pages(char letter);
    void on_read_next_chunk(const payload& record);
    void on_set_clock(const payload& record);
    // Writes a page from the record; `reread` asks for a fresh read afterwards.
    void on_write_page(const payload& record, std::uint8_t page, std::size_t offset, std::size_t size, bool reread);
    // Writes one page; a write that does not reach the recorder is reported
    // (write-failed message) before the re-read that follows it.
    void write_page_or_report(char letter, std::uint8_t page, std::span<const std::uint8_t> bytes);

    platform::Platform& platform_;
    platform::DriveView& drives_;

private:
    // The recorder's device lock for the writes of one change: taken by its
    // first write, kept until the read-back that follows it has ended, so no
    // other program writes between the pages of one change or before its
    // read-back.
    bool lock_for_write(char letter);
    void end_of_change();

    drive_registry registry_;
    std::unique_ptr<platform::DeviceLock> write_lock_;
    char write_lock_letter_ = 0;
    // Once a write of a change was refused, its later pages are refused too,
    // so a change never lands in part.
    char refused_letter_ = 0;
    write_failure refused_why_ = WRITE_BUSY;
    std::mutex kept_lock_mutex_;
    std::unique_ptr<platform::DeviceLock> kept_lock_;
    char kept_lock_letter_ = 0;
    std::filesystem::path lock_folder_;
};

// The device lock's name for the recorder at `letter`, the same in every program.
std::string recorder_lock_identity(char letter);

}  // namespace hvx::setup
