#pragma once
// The resource object: configuration values by id, strings in the selected
// language, and the texts of program errors and device sense codes.

#include "updater/app/kv_base.h"
#include "updater/app/kv_language.h"
#include "updater/app/kv_resource_module.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hvx::updater {

class CKvConfigInfo;
class CKvError;

class CKvResource : public CKvBaseToResource {
public:
    // `osErrorText` turns a system error number into its text (3209).
    CKvResource(CKvConfigInfo* config, std::uint16_t userLanguage,
                const ResourceModule& module = ResourceModule::Program(),
                std::function<std::string(int)> osErrorText = {});

    int GetSenseText(int code, std::string& text) override;
    int LoadString(int id, std::string& text) override;
    std::optional<ResourceBytes> GetResource(int id, std::size_t maxSize) override;

    // With `useSelectedLanguage` the log language (see SetSelectedLanguage)
    // is used, else the thread's (the user's) language.
    int LoadString(int id, std::string& text, bool useSelectedLanguage);
    // 0, or -62 (and an empty text) for a code outside 0 to -61.
    int GetErrorText(int code, std::string& text, bool useSelectedLanguage);
    // The string `stringId` with its "%s" filled by the description of a drive entry.
    int FormatWithDriveName(int stringId, std::string& text, int driveIndex);
    // The main text and the details of the error report of `code`.
    int BuildErrorText(int code, std::string& text, std::string& details, bool useSelectedLanguage);
    // The status text of a progress operation code (empty for unknown codes).
    int OperationText(int code, std::string& text);

    std::string GetVersionString() const;  // "1.824.0.000"
    std::string GetVersionLine();          // "Version: 1.824.0.000"
    std::string GetTitle() const;

    // A recovery driver file: the file of that name in the current folder
    // when files come first and it reads completely, else the bound resource.
    std::optional<std::vector<std::uint8_t>> GetDriverFile(int id) const;

    // The raw module lookups the firmware and window code need.
    const ResourceModule& Module() const { return module_; }

    void SetErrorHolder(CKvError* holder) { errorHolder_ = holder; }
    CKvError* ErrorHolder() const { return errorHolder_; }
    std::uint16_t SelectedLanguage() const { return selectedLanguage_; }
    void SetSelectedLanguage(std::uint16_t language) { selectedLanguage_ = language; }
    std::uint16_t UserLanguage() const { return userLanguage_; }

private:
    // The text of `id` for `language` and the table it came from.
    const std::string* Resolve(std::uint16_t language, int id, std::uint16_t* found = nullptr) const;
    std::string OsErrorText(int error) const;

    CKvConfigInfo* config_;
    const ResourceModule& module_;
    std::function<std::string(int)> osErrorText_;
    CKvError* errorHolder_ = nullptr;
    std::uint16_t selectedLanguage_;
    std::uint16_t userLanguage_;
};

}  // namespace hvx::updater
