// Block devices as sysfs lists them. The input is one attribute a line,
// "<disk> <attribute> <text>", where the attribute is device, removable,
// size or <partition>/partition; the lines become a sysfs tree in a scratch
// folder that is then scanned. Only disks with a device link are listed, in
// name order, and their partitions in partition-number order.

#include "platform/linux/linux_sysfs.h"
#include "test_support/fuzz_check.h"
#include "test_support/temp_folder.h"

#include <algorithm>
#include <fstream>
#include <set>

using namespace hvx::platform;
namespace fs = std::filesystem;

namespace {

bool usable_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() < 64 &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hvx::testing::temp_folder dir;
    const fs::path block = dir.path() / "block";
    fs::create_directories(block);
    std::set<std::string> with_device;
    std::error_code ec;
    for (const auto& line : hvx::fuzz::split(hvx::fuzz::as_text(data, size), '\n')) {
        const std::size_t a = line.find(' ');
        const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string disk = line.substr(0, a), attribute = line.substr(a + 1, b - a - 1);
        if (!usable_name(disk))
            continue;
        fs::path file;
        if (attribute == "device" || attribute == "removable" || attribute == "size") {
            file = block / disk / attribute;
        } else if (attribute.size() > 10 && attribute.ends_with("/partition") &&
                   usable_name(attribute.substr(0, attribute.size() - 10))) {
            file = block / disk / attribute;
        } else {
            continue;
        }
        fs::create_directories(file.parent_path(), ec);
        if (ec || fs::is_directory(file, ec))
            continue;
        std::ofstream(file, std::ios::binary) << line.substr(b + 1) << '\n';
    }
    for (const auto& entry : fs::directory_iterator(block))
        if (fs::exists(entry.path() / "device"))
            with_device.insert(entry.path().filename().string());

    const auto devices = linux_sysfs::scan_block_devices(dir.path());
    HVX_FUZZ_CHECK(devices.size() == with_device.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const auto& d = devices[i];
        HVX_FUZZ_CHECK(with_device.count(d.name) == 1);
        HVX_FUZZ_CHECK(i == 0 || devices[i - 1].name < d.name);
        for (const auto& part : d.partitions)
            HVX_FUZZ_CHECK(fs::exists(block / d.name / part / "partition"));
        if (d.name.rfind("sr", 0) == 0)
            HVX_FUZZ_CHECK(d.drive_type() == DriveType::CdRom);
        else
            HVX_FUZZ_CHECK(d.drive_type() == (d.removable ? DriveType::Removable : DriveType::Fixed));
    }
    return 0;
}
