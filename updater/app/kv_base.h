#pragma once
// Root of the updater's own classes: every object carries its class name (used
// in error reports) and keeps the last error it returned, with the system
// error that went with it. Operations return 0 or a negative program code.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hvx::updater {

class CKvBase {
public:
    explicit CKvBase(std::string objectName) : objectName_(std::move(objectName)) {}
    virtual ~CKvBase() = default;

    int GetLastError() const { return lastError_; }
    int GetLastOsError() const { return lastOsError_; }
    const std::string& ObjectName() const { return objectName_; }

    void SetLastError(int code, int osError = 0) {
        lastError_ = code;
        lastOsError_ = osError;
    }
    void ClearLastError() { SetLastError(0, 0); }

protected:
    // Stores a failure and hands the code back, for `return Fail(-9);`.
    int Fail(int code, int osError = 0) {
        SetLastError(code, osError);
        return code;
    }
    void CopyBaseFrom(const CKvBase& other) {
        lastError_ = other.lastError_;
        lastOsError_ = other.lastOsError_;
        objectName_ = other.objectName_;
    }

private:
    int lastError_ = 0;
    int lastOsError_ = 0;
    std::string objectName_;
};

using ResourceBytes = std::span<const std::uint8_t>;

// What the configuration and the device classes need of the resource object.
class CKvBaseToResource : public CKvBase {
public:
    CKvBaseToResource() : CKvBase("CKvResource") {}
    // 0, or -65 when the sense code is unknown (the text then says so).
    virtual int GetSenseText(int code, std::string& text) = 0;
    // 0 or -28.
    virtual int LoadString(int id, std::string& text) = 0;
    // The configuration value `id` when it exists and is at most `maxSize` bytes.
    virtual std::optional<ResourceBytes> GetResource(int id, std::size_t maxSize) = 0;
};

class CKvBaseToCmdLineProcessor : public CKvBase {
public:
    CKvBaseToCmdLineProcessor() : CKvBase("CKvBaseToCmdLineProcessor") {}
    virtual bool Fat16Requested() const = 0;
};

class CKvBaseToLogger : public CKvBase {
public:
    CKvBaseToLogger() : CKvBase("CKvBaseToLogger") {}
    // Writes one log line; the base discards it.
    virtual int Log(const std::string& text) { return 0; }
};

}  // namespace hvx::updater
