// The recorder around the MTP side: the players found and each vendor
// operation with its response.

#include "platform/recording/recording_session.h"

#include <cstdio>

namespace hvx::platform {

namespace {

using recording::Line;
using recording::Log;

// Passes each operation to the real device and records it with the response. The device name is
// the one on the "open" line, which ties the two together.
class RecordingMtpDevice : public MtpDevice {
public:
    RecordingMtpDevice(std::unique_ptr<MtpDevice> inner, std::shared_ptr<Log> log, std::string device)
        : inner_(std::move(inner)), log_(std::move(log)), device_(std::move(device)) {}

    MtpResponse operation(std::uint16_t code, const std::vector<std::uint32_t>& params) override {
        MtpResponse r = inner_->operation(code, params);
        Line line("mtp");
        line.text("device", device_).number("code", code).numbers("params", params).flag("sent", r.sent);
        // An operation that was not sent has no response to show, so its line ends at "sent":
        // false.
        if (r.sent) {
            line.number("response", r.code).flag("params_known", r.params_known);
            // The response parameters are listed only when they are known; otherwise an empty list
            // would read as a response without parameters.
            if (r.params_known)
                line.numbers("response_params", r.params);
        }
        log_->write(line);
        return r;
    }

private:
    std::unique_ptr<MtpDevice> inner_;
    std::shared_ptr<Log> log_;
    std::string device_;
};

// Wraps the bus and the devices it opens. The name and the availability check pass through without
// a line.
class RecordingMtpBus : public MtpBus {
public:
    RecordingMtpBus(std::unique_ptr<MtpBus> inner, std::shared_ptr<Log> log) : inner_(std::move(inner)), log_(std::move(log)) {}

    std::string name() const override { return inner_->name(); }
    bool available(std::string& why) override { return inner_->available(why); }
    std::vector<MtpDeviceInfo> devices() override {
        auto found = inner_->devices();
        // Each "VVVV:PPPP id manufacturer".
        std::vector<std::string> listed;
        for (const auto& d : found) {
            // Room for two four-digit hex numbers, the colon and the terminator, as in
            // "0a1b:00ff", which takes 10 of the 16 bytes. The snprintf bound holds whatever the
            // values are.
            char ids[16];
            std::snprintf(ids, sizeof ids, "%04x:%04x", unsigned(d.vendor_id), unsigned(d.product_id));
            listed.push_back(std::string(ids) + " " + d.id + " " + d.manufacturer);
        }
        // The whole list is one answer: a player that comes, goes or changes place in the list
        // causes a new line with all of them.
        log_->write_if_changed("mtp_devices", Line("mtp_devices").texts("devices", listed));
        return found;
    }
    std::unique_ptr<MtpDevice> open(const MtpDeviceInfo& device) override {
        auto opened = inner_->open(device);
        std::string name = "mtp " + device.id;
        // Written unconditionally, so opening the same player twice gives two lines, unlike the
        // device list above.
        log_->write(Line("open").text("device", name).flag("opened", opened != nullptr));
        if (!opened)
            return nullptr;
        // The wrapper takes over the opened device and shares the log, so it does not depend on
        // this bus object for recording.
        return std::make_unique<RecordingMtpDevice>(std::move(opened), log_, name);
    }

private:
    std::unique_ptr<MtpBus> inner_;
    std::shared_ptr<Log> log_;
};

}  // namespace

std::unique_ptr<MtpBus> record_mtp_bus(std::unique_ptr<MtpBus> inner, std::shared_ptr<recording::Log> log) {
    return std::make_unique<RecordingMtpBus>(std::move(inner), std::move(log));
}

}  // namespace hvx::platform
