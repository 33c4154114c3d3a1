#pragma once
// The recorder module: finds recorder drives, picks the one to serve, checks
// its card, and (on its worker thread) talks to it.

#include "platform/platform.h"
#include "setup_tool/link/drive_registry.h"
#include "setup_tool/link/observer.h"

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
    drive_registry registry_;
};

}  // namespace hvx::setup
