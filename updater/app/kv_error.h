#pragma once
// The updater's last-error holder: which object failed, with which program
// code and system error, the drive-table index of a firmware file and any
// extra text that the error report shows with the code's message.

#include "updater/app/kv_base.h"

#include <cstdint>
#include <string>

namespace hvx::updater {

class CKvError {
public:
    static constexpr std::uint8_t kNoComponent = 255;

    void Clear() {
        objectName_.clear();
        extraText_.clear();
        code_ = 0;
        osError_ = 0;
        componentIndex_ = kNoComponent;
    }
    void Set(int code, int osError) {
        code_ = code;
        osError_ = osError;
    }
    void Capture(const CKvBase& object) {
        objectName_ = object.ObjectName();
        code_ = object.GetLastError();
        osError_ = object.GetLastOsError();
    }
    void CaptureComponent(const CKvBase& object, std::uint8_t index) {
        Capture(object);
        componentIndex_ = index;
    }
    void CaptureWithText(const CKvBase& object, std::string text) {
        Capture(object);
        extraText_ = std::move(text);
    }

    const std::string& ObjectName() const { return objectName_; }
    int Code() const { return code_; }
    int OsError() const { return osError_; }
    std::uint8_t ComponentIndex() const { return componentIndex_; }
    const std::string& ExtraText() const { return extraText_; }

private:
    std::string objectName_;
    int code_ = 0;
    int osError_ = 0;
    std::uint8_t componentIndex_ = kNoComponent;
    std::string extraText_;
};

}  // namespace hvx::updater
