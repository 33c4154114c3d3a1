/*
 * Composes the one-line failure text: the caller's words come first, then the resource's text, the
 * number and a hint are appended, each left out when there is none.
 */
#include "updater/device/tool/kvdevice_failure.h"

#include "updater/app/kv_resource.h"

#include <filesystem>

namespace hvx::kvdevice {

namespace {
constexpr int kFileMissing = -11;
// The codes the updater's resource has texts for.
constexpr int kLowestTextCode = -61;
}  // namespace

std::string WhatToDo(int code) {
    if (code == kFileMissing) {
        // The firmware folder is the current one once --dir was entered.
        std::error_code ec;
        // The error_code overload reports a failed lookup through ec, and the hint then says "the
        // current folder".
        const std::string here = std::filesystem::current_path(ec).string();
        return "the drive table's firmware files are looked for in " + (ec ? std::string("the current folder") : here) +
               ": give the folder that holds them with --dir FOLDER";
    }
    return {};
}

std::string FailureMessage(updater::CKvResource* resource, const std::string& what, int code) {
    std::string text, details;
    // Codes outside -61..0 skip the lookup: -70 adds just " (-70)", while -11 may get text, number
    // and hint.
    if (resource && code >= kLowestTextCode && code <= 0)
        resource->BuildErrorText(code, text, details, false);
    std::string message = what;
    if (!text.empty())
        message += ": " + text + (details.empty() ? "" : " " + details);
    if (code != 0)
        message += " (" + std::to_string(code) + ")";
    if (const std::string todo = WhatToDo(code); !todo.empty())
        message += "; " + todo;
    return message;
}

}  // namespace hvx::kvdevice
