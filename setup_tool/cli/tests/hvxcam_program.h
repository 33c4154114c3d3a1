#pragma once
// Runs the hvxcam program against virtual recorders, as a script would, and
// reads what it printed and what the recorders' state files hold afterwards.

#include "simulator/recorder_state.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace hvx::setup::cli {

struct program_run {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";  // standard offset +01:00

class HvxcamProgram : public ::testing::Test {
protected:
    HvxcamProgram() : bus(folder.path() / "bus") { std::filesystem::create_directories(bus.root()); }

    // Starts hvxcam with the virtual bus (unless `sim` is false) and the time
    // zone given; its output goes to files `finish` reads.
    pid_t start(std::vector<std::string> args, const std::string& tz = "UTC0", bool sim = true) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("HVX_SIM=", 0) && entry.rfind("TZ=", 0) && entry.rfind("HVX_TRACE=", 0) &&
                entry.rfind("HVX_REGISTRY=", 0))
                env.push_back(entry);
        }
        if (sim)
            env.push_back("HVX_SIM=" + bus.root().string());
        env.push_back("TZ=" + tz);
        env.push_back("HVX_REGISTRY=" + (folder.path() / "registry").string());

        std::vector<char*> envp, argv;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = HVXCAM_PATH;
        argv.push_back(program.data());
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        auto out_file = folder.path() / "out.txt", err_file = folder.path() / "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits for a program `start` began and collects what it printed.
    program_run finish(pid_t pid) {
        program_run r;
        if (pid) {
            int wstatus = 0;
            waitpid(pid, &wstatus, 0);
            r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        }
        r.out = read_text(folder.path() / "out.txt");
        r.err = read_text(folder.path() / "err.txt");
        return r;
    }

    program_run run(std::vector<std::string> args, const std::string& tz = "UTC0", bool sim = true) {
        return finish(start(std::move(args), tz, sim));
    }

    void add(const std::string& name, const std::string& model, char letter, bool card = true,
             bool markers = false) {
        sim::SimFolder::CreateOptions o;
        o.description.letter = letter;
        o.description.extra["model"] = model;
        o.letter_given = true;
        o.card = card;
        o.marker_files = markers;
        o.state = sim::factory_state(model);
        o.state->daylight = 1;  // every clock write must clear it
        ASSERT_EQ(bus.create(name, o), "");
    }

    // An R42 at E: whose card holds the simulator's sample recordings, some
    // dated beyond 2025; returns its HVX folder.
    std::filesystem::path add_with_recordings(const std::string& name) {
        sim::SimFolder::CreateOptions o;
        o.description.letter = 'E';
        o.letter_given = true;
        o.recordings = true;
        o.state = sim::factory_state("R42");
        EXPECT_EQ(bus.create(name, o), "");
        return bus.card_folder(name).value_or(folder.path()) / "HVX";
    }

    sim::RecorderState state(const std::string& name) {
        std::string error;
        auto s = sim::load_state(bus.state_file(name), &error);
        EXPECT_TRUE(s) << error;
        return s.value_or(sim::RecorderState{});
    }

    std::filesystem::path write_file(const std::string& name, const std::string& text) {
        auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    testing::temp_folder folder;
    sim::SimFolder bus;
};

#define EXPECT_HAS(haystack, needle) EXPECT_NE((haystack).find(needle), std::string::npos) << (haystack)

}  // namespace hvx::setup::cli
