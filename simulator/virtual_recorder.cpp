/*
 * Answers INQUIRY, MODE SENSE and MODE SELECT for a simulated recorder and refuses other commands.
 * Its settings live in a state file that is loaded afresh for each mode command, so nothing is
 * cached between them. A card folder inside the device folder stands for the medium, and both mode
 * commands need it. MODE SELECT changes a loaded copy and saves it only when the whole parameter
 * list was accepted.
 */
#include "simulator/virtual_recorder.h"

#include "simulator/recorder_pages.h"
#include "simulator/sim_folder.h"

#include <algorithm>

namespace hvx::sim {

namespace {

constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kModeSense6 = 0x1A;
constexpr std::uint8_t kModeSelect6 = 0x15;

ScsiReply medium_not_present() { return check_condition(kSenseNotReady, kAscMediumNotPresent, 0); }

}  // namespace

VirtualRecorder::VirtualRecorder(DeviceDescription description, std::filesystem::path device_folder)
    : description_(std::move(description)), folder_(std::move(device_folder)) {}

std::filesystem::path VirtualRecorder::state_file() const { return folder_ / kStateFile; }

std::optional<RecorderState> VirtualRecorder::state(std::string* error) const {
    std::string reason;
    // There are three outcomes: a loaded state is returned; a failure with a reason is passed on
    // as an error; a failure without a reason falls through to the factory state, so a recorder
    // can answer before any state was saved.
    if (auto s = load_state(state_file(), &reason))
        return s;
    if (!reason.empty()) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    auto model = description_.extra.find("model");
    return factory_state(model != description_.extra.end() ? model->second : kDefaultModel);
}

std::vector<std::uint8_t> VirtualRecorder::inquiry_data() const {
    // Zero bytes unless the description asks for blanks.
    std::uint8_t pad = description_.vendor_padding == "space" ? ' ' : 0;
    return standard_inquiry(36, description_.vendor, pad, description_.product, description_.revision);
}

ScsiReply VirtualRecorder::inquiry(const std::vector<std::uint8_t>& cdb, std::size_t data_in_length) const {
    // The length test has to come first, since it guards the read of cdb[1].
    if (cdb.size() != 6 || (cdb[1] & 0x01) != 0)  // vital product data pages are not offered
        return check_condition(kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    std::size_t allocation = cdb[4];
    ScsiReply reply;
    reply.data = inquiry_data();
    reply.data.resize(std::min({reply.data.size(), allocation, data_in_length}));
    return reply;
}

ScsiReply VirtualRecorder::mode_sense(const std::vector<std::uint8_t>& cdb, std::size_t data_in_length) const {
    if (cdb.size() != 6)
        return check_condition(kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    // A recorder without vendor pages refuses the command whether or not a card is in.
    if (!has_vendor_pages())
        return invalid_field(true, 2, 5);
    // The request itself is checked before the medium, so a malformed one is reported as such even
    // with no card.
    if (auto bad = check_mode_sense_cdb(cdb))
        return *bad;
    if (!medium())
        return medium_not_present();
    auto s = state();
    if (!s)
        return check_condition(kSenseMediumError, kAscUnrecoveredReadError, 0);
    // The low six bits are the page code; the upper two select which kind of values is wanted and
    // are masked off. Byte 3 picks the chunk.
    std::uint8_t code = cdb[2] & 0x3F, chunk = cdb[3];
    // Chunks count from 0: with 4 schedule chunks, 3 is the last one accepted. Other pages skip
    // this test.
    if (code == kSchedulePage && chunk >= s->schedule_chunks)
        return invalid_field(true, 3);
    ScsiReply reply;
    reply.data = mode_sense_data(*s, code, chunk);
    reply.data.resize(std::min({reply.data.size(), std::size_t(cdb[4]), data_in_length}));
    return reply;
}

ScsiReply VirtualRecorder::mode_select(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out) {
    if (cdb.size() != 6)
        return check_condition(kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    if (!has_vendor_pages())
        return invalid_field(false, 4);
    // Checked before the length, so even an empty parameter list is answered with not ready when
    // no card is in.
    if (!medium())
        return medium_not_present();
    std::size_t length = cdb[4];
    if (length == 0)  // an empty parameter list changes nothing
        return {};
    // The host must send at least as many bytes as the command announces; bytes beyond that are
    // not looked at.
    if (data_out.size() < length)
        return check_condition(kSenseIllegalRequest, kAscParameterListLength, 0);
    auto s = state();
    if (!s)  // never overwrite a state file we could not read
        return check_condition(kSenseMediumError, kAscUnrecoveredReadError, 0);
    // Works on the local copy, so a refused list leaves the state file as it was, whatever had
    // been applied by then.
    if (auto bad = apply_mode_select(*s, std::span<const std::uint8_t>(data_out.data(), length)))
        return *bad;
    // An empty result means the save succeeded.
    if (!save_state(state_file(), *s).empty())
        return check_condition(kSenseMediumError, kAscWriteError, 0);
    return {};
}

ScsiReply VirtualRecorder::execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                                   std::size_t data_in_length) {
    if (cdb.empty())
        return check_condition(kSenseIllegalRequest, kAscInvalidOpcode, 0);
    switch (cdb[0]) {
    case kInquiry:
        return inquiry(cdb, data_in_length);
    case kModeSense6:
        return mode_sense(cdb, data_in_length);
    case kModeSelect6:
        return mode_select(cdb, data_out);
    default:
        return check_condition(kSenseIllegalRequest, kAscInvalidOpcode, 0);
    }
}

// There is a medium exactly while the card folder exists. Only the sector count is set here; the
// rest keeps the defaults of MediumSize.
std::optional<MediumSize> VirtualRecorder::medium() const {
    if (!mounted_folder())
        return std::nullopt;
    MediumSize size;
    size.sectors = card_sectors(description_);
    return size;
}

bool VirtualRecorder::present() const {
    // Plugged while "<name>.dev" sits beside the device folder "<name>.d".
    std::error_code ec;
    // This overload reports failure through ec instead of throwing, so a path that cannot be
    // examined counts as unplugged.
    return std::filesystem::exists(folder_.parent_path() / (description_.name + ".dev"), ec);
}

std::optional<std::filesystem::path> VirtualRecorder::mounted_folder() const {
    std::error_code ec;
    auto card = folder_ / kCardFolder;
    // A plain file of that name is not a card, and an error while looking counts as no card.
    if (std::filesystem::is_directory(card, ec))
        return card;
    return std::nullopt;
}

}  // namespace hvx::sim
