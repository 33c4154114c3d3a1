/*
 * Finds a player on the MTP bus and sends it vendor operations. The constructor opens the first
 * device whose manufacturer and both ids match, and the public operations all go through Send,
 * which turns a missing device, a failed transfer or a refusal into the same -5. Nothing here
 * searches again, so a player plugged in later needs a new object.
 */
#include "updater/device/kv_mtp_device.h"

#include "platform/mtp_bus.h"

#include <cctype>

namespace hvx::updater {

namespace {

constexpr std::uint16_t kResponseOk = 0x2001;
constexpr int kNotSupported = -5;

// Cuts before it strips, so blanks the cut leaves at the end go too. Only spaces are stripped:
// "ABC  " becomes "abc", while a trailing tab stays.
std::string stripped_lower(std::string text, std::size_t limit) {
    if (text.size() > limit)
        text.resize(limit);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // tolower is undefined for negative values, hence the cast for bytes above 0x7F.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool CKvMtpDevice::ManufacturerMatches(const std::string& reported, const std::string& wanted) {
    return stripped_lower(reported, 127) == stripped_lower(wanted, 128);
}

CKvMtpDevice::CKvMtpDevice(CKvUpdater* updater, const std::string& manufacturer, std::uint16_t vendorId,
                           std::uint16_t productId, platform::MtpBus* bus)
    : CKvDevice(updater, "CKvMtpDevice") {
    platform::MtpBus& mtp = bus ? *bus : platform::mtp_bus();
    for (const platform::MtpDeviceInfo& info : mtp.devices()) {
        if (!ManufacturerMatches(info.manufacturer, manufacturer))
            continue;
        if (info.vendor_id == vendorId && info.product_id == productId) {
            device_ = mtp.open(info);
            // The search ends at the first match even if open gave nothing.
            break;
        }
    }
}

CKvMtpDevice::~CKvMtpDevice() = default;

int CKvMtpDevice::Send(std::uint16_t code, const std::vector<std::uint32_t>& params,
                       std::vector<std::uint32_t>* response) {
    if (!device_)
        return Fail(kNotSupported);
    platform::MtpResponse r = device_->operation(code, params);
    if (!r.sent || r.code != kResponseOk)
        return Fail(kNotSupported);
    if (response) {
        // A backend that cannot see the response parameters cannot answer.
        if (!r.params_known || r.params.size() < 3)
            return Fail(kNotSupported);
        *response = r.params;
    }
    return 0;
}

int CKvMtpDevice::ResetToRecovery() { return Send(kResetToRecovery, {}); }

int CKvMtpDevice::EraseBootManagerAndChipReset() {
    Send(kEraseBootManager, {});
    Send(kChipReset, {});
    return 1;
}

int CKvMtpDevice::ResetToUpdater() { return Send(kResetToUpdater, {0}); }

int CKvMtpDevice::GetUpdaterNandVersion(CKvVersionInfo& version) {
    std::vector<std::uint32_t> p;
    if (int err = Send(kGetUpdaterNandVersion, {0xFE, 7}, &p))
        return err;
    // Indexing is safe because Send fails on fewer than three parameters when a response is asked
    // for.
    version.SetMajor(p[0]);
    version.SetMinor(p[1]);
    version.SetRevision(p[2]);
    return 0;
}

}  // namespace hvx::updater
