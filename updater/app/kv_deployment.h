#pragma once
// A deployment's own configuration values and drive table, read from a text
// file after the values bound into the program, so that a deployment changes
// them without rebuilding ("files first", as for the firmware files). The
// file, "updater.cfg" beside the firmware files or one named on the command
// line, holds one value a line:
//
//   # comment
//   187 u32 1                       a number (u16 or u32), by configuration id
//   197 text "SDK5.00"              a text
//   drive "updater.sb,Updater,1,0xFF,0"   drive-table entries: the first one
//                                   replaces the bound table, in file order

#include "updater/app/kv_resource_module.h"

#include <filesystem>
#include <string>

namespace hvx::updater {

inline constexpr const char* kDeploymentFile = "updater.cfg";

// Applies the file to `module`; the number of values taken, or -1 with
// `error` naming the line that could not be read (then nothing is applied).
int ApplyDeploymentFile(const std::filesystem::path& file, ResourceModule& module, std::string& error);

}  // namespace hvx::updater
