// The recorder around the boot ROM's download devices: the devices on the
// bus, which were opened (with a HID device's report descriptor), and each
// write with its length, a digest of its bytes and its result.

#include "platform/recording/recording_session.h"

#include <chrono>

namespace hvx::platform {

namespace {

using recording::Line;
using recording::Log;

// Failed leaves the switch to share the last return, so a value outside the listed cases is also
// recorded as "failed" and every path returns a name.
const char* status_name(WriteStatus status) {
    switch (status) {
    case WriteStatus::Done: return "done";
    case WriteStatus::Short: return "short";
    case WriteStatus::TimedOut: return "timed-out";
    case WriteStatus::Failed: break;
    }
    return "failed";
}

// Stands in for an opened port: each write goes to the real port first and is recorded once its
// result is known. The caller gets that result unchanged.
class RecordingPort : public DownloadPort {
public:
    RecordingPort(std::unique_ptr<DownloadPort> inner, std::shared_ptr<Log> log, std::string device)
        : inner_(std::move(inner)), log_(std::move(log)), device_(std::move(device)) {}

    WriteResult write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override {
        // The steady clock keeps the measured time from going backwards when the system clock is
        // set during a transfer.
        auto start = std::chrono::steady_clock::now();
        WriteResult result = inner_->write(bytes, timeout);
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        Line line("download");
        // The requested length and the written count are separate fields, so a short write shows
        // as, say, length 2048 with written 512. The data field covers all the bytes requested,
        // not only those written.
        line.text("device", device_)
            .number("length", std::int64_t(bytes.size()))
            .bytes("data", bytes, log_->keep_data())
            .number("timeout_ms", timeout.count())
            .text("status", status_name(result.status))
            .number("written", std::int64_t(result.written));
        // Zero means there is no system error to report, so the field is left out.
        if (result.os_error)
            line.number("os_error", result.os_error);
        log_->write(line.number("us", took.count()));
        return result;
    }

private:
    std::unique_ptr<DownloadPort> inner_;
    std::shared_ptr<Log> log_;
    std::string device_;
};

// Wraps the device finder and hands out wrapped ports. Lists and path lookups are recorded only
// when their answer changes, while each attempt to open a device gets its own line.
class RecordingBootDevices : public BootDevices {
public:
    RecordingBootDevices(std::unique_ptr<BootDevices> inner, std::shared_ptr<Log> log)
        : inner_(std::move(inner)), log_(std::move(log)) {}

    std::string name() const override { return inner_->name(); }
    std::vector<std::string> recovery_interfaces() override {
        auto paths = inner_->recovery_interfaces();
        log_->write_if_changed("recovery_interfaces", Line("recovery_interfaces").texts("paths", paths));
        return paths;
    }
    std::string recovery_numbered_path(int n) override {
        std::string path = inner_->recovery_numbered_path(n);
        // The number is part of the query key, so each number has its own last answer. With one
        // shared key, asking for 1 and 2 in turn would look like a change every time.
        log_->write_if_changed("recovery_numbered_path " + std::to_string(n),
                               Line("recovery_numbered_path").number("number", n).text("path", path));
        return path;
    }
    std::unique_ptr<DownloadPort> open_recovery(const std::string& path, int& os_error) override {
        auto port = inner_->open_recovery(path, os_error);
        // The open is finished in its own statement above, so os_error already holds its outcome
        // when it is passed on by value. Recovery devices have no report descriptor, hence the
        // null.
        return opened("recovery " + path, std::move(port), os_error, nullptr);
    }
    std::vector<HidInterface> hid_interfaces() override {
        auto found = inner_->hid_interfaces();
        // Two parallel lists: the same index in both belongs to the same interface.
        std::vector<std::string> paths, names;
        for (const auto& h : found) {
            paths.push_back(h.path);
            names.push_back(h.name);
        }
        log_->write_if_changed("hid_interfaces", Line("hid_interfaces").texts("paths", paths).texts("names", names));
        return found;
    }
    std::unique_ptr<DownloadPort> open_hid(const std::string& path, std::vector<std::uint8_t>& report_descriptor,
                                           int& os_error) override {
        auto port = inner_->open_hid(path, report_descriptor, os_error);
        return opened("hid " + path, std::move(port), os_error, &report_descriptor);
    }
    bool access_rule_installed(std::string& where) override { return inner_->access_rule_installed(where); }

private:
    // Shared end of both opens. A failure records the error and returns null; a success records
    // the descriptor, if the caller has one, and wraps the port under the same device name, so
    // later "download" lines can be matched to this "open" line.
    std::unique_ptr<DownloadPort> opened(const std::string& device, std::unique_ptr<DownloadPort> port, int os_error,
                                         const std::vector<std::uint8_t>* descriptor) {
        Line line("open");
        line.text("device", device).flag("opened", port != nullptr);
        if (!port)
            line.number("os_error", os_error);
        else if (descriptor)
            line.hex("descriptor", *descriptor);
        log_->write(line);
        if (!port)
            return nullptr;
        return std::make_unique<RecordingPort>(std::move(port), log_, device);
    }

    std::unique_ptr<BootDevices> inner_;
    // Shared with every port handed out, so a port can go on recording after this object is gone.
    std::shared_ptr<Log> log_;
};

}  // namespace

std::unique_ptr<BootDevices> record_boot_devices(std::unique_ptr<BootDevices> inner, std::shared_ptr<recording::Log> log) {
    return std::make_unique<RecordingBootDevices>(std::move(inner), std::move(log));
}

}  // namespace hvx::platform
