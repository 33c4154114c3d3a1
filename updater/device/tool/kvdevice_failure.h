#pragma once
// The one text a failed kvdevice command prints on standard error and puts
// in its report: what happened, the updater's own words for its code, the
// code, and what to do about it, worded the same for every command.

#include <string>

namespace hvx::updater {
class CKvResource;
}

namespace hvx::kvdevice {

// "WHAT: UPDATER TEXT (CODE); WHAT TO DO". `resource` may be null (no
// updater text); code 0 adds neither text nor code.
std::string FailureMessage(updater::CKvResource* resource, const std::string& what, int code);

// What the user can do after the updater's code `code`; empty when the code
// needs nothing beyond what the caller says.
std::string WhatToDo(int code);

}  // namespace hvx::kvdevice
