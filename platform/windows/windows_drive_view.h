#pragma once
// Drive letters, drive types, mounted roots and the volume behind a letter.

#include "platform/drive_view.h"

namespace hvx::platform::windows {

class WindowsDriveView : public DriveView {
public:
    DriveType drive_type(char letter) override;
    std::optional<std::filesystem::path> root_folder(char letter) override;
    std::unique_ptr<Volume> open_volume(char letter) override;
    std::vector<char> letters() override;
};

}  // namespace hvx::platform::windows
