#pragma once
// A virtual recorder: answers INQUIRY with the identity of its description,
// MODE SENSE(6) and MODE SELECT(6) of its four vendor pages from and into its
// state file, and everything else with CHECK CONDITION. Its card is a host
// folder; no folder means no card, and then the pages are not served either
// (NOT READY, MEDIUM NOT PRESENT), as the recorder keeps them with its card.
// A description of kind "disk" is a plain removable disk without vendor pages.

#include "simulator/device_description.h"
#include "simulator/recorder_state.h"
#include "simulator/sim_device.h"

namespace hvx::sim {

class VirtualRecorder : public SimDevice {
public:
    // device_folder: the device's backing folder ("<name>.d").
    VirtualRecorder(DeviceDescription description, std::filesystem::path device_folder);

    ScsiReply execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                      std::size_t data_in_length) override;
    std::optional<MediumSize> medium() const override;
    std::optional<std::filesystem::path> mounted_folder() const override;
    bool present() const override;

    // The 36-byte standard INQUIRY data this device reports.
    std::vector<std::uint8_t> inquiry_data() const;

    // What the recorder holds now: its state file, or the factory state of the
    // description's "model" when there is no file yet. Empty with the reason
    // when the file cannot be read.
    std::optional<RecorderState> state(std::string* error = nullptr) const;
    std::filesystem::path state_file() const;

private:
    ScsiReply inquiry(const std::vector<std::uint8_t>& cdb, std::size_t data_in_length) const;
    ScsiReply mode_sense(const std::vector<std::uint8_t>& cdb, std::size_t data_in_length) const;
    ScsiReply mode_select(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out);
    bool has_vendor_pages() const { return description_.kind == "recorder"; }

    DeviceDescription description_;
    std::filesystem::path folder_;
};

}  // namespace hvx::sim
