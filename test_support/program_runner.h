#pragma once
// Starts a program as a script would, for tests that run the kit's programs:
// each argument reaches it as given (no shell), the environment is the one
// given, standard input is empty and standard output and error go to files.
// Each system has its own source (test_support/linux/, test_support/windows/),
// chosen by CMake.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hvx::testing {

class started_program {
public:
    virtual ~started_program() = default;
    // Waits for the program to end: its exit status, or 128 + the signal that
    // ended it.
    virtual int wait() = 0;
};

// Null when the program could not be started. `environment` holds
// NAME=value entries; the output files are created anew.
std::unique_ptr<started_program> start_program(const std::filesystem::path& program,
                                               const std::vector<std::string>& args,
                                               const std::vector<std::string>& environment,
                                               const std::filesystem::path& out_file,
                                               const std::filesystem::path& err_file);

// This process's environment, NAME=value each.
std::vector<std::string> current_environment();

}  // namespace hvx::testing
