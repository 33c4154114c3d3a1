#pragma once
// A virtual recorder: answers INQUIRY with the identity of its description and
// rejects commands it does not know with CHECK CONDITION. Its card is a host
// folder; no folder means no card.

#include "simulator/device_description.h"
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

    // The 36-byte standard INQUIRY data this device reports.
    std::vector<std::uint8_t> inquiry_data() const;

private:
    ScsiReply inquiry(const std::vector<std::uint8_t>& cdb, std::size_t data_in_length) const;

    DeviceDescription description_;
    std::filesystem::path folder_;
};

}  // namespace hvx::sim
