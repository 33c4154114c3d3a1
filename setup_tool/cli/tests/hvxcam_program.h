#pragma once
// Runs the hvxcam program against virtual recorders, as a script would, and
// reads what it printed and what the recorders' state files hold afterwards.

#include "simulator/recorder_state.h"
#include "simulator/sim_folder.h"
#include "test_support/program_runner.h"
#include "test_support/temp_folder.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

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

// A program's output as text: Windows programs end their lines with "\r\n"
// (the C runtime's text mode), which is the same text as "\n" elsewhere.
inline std::string text_of_output(std::string bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text.push_back(bytes[i]);
    return text;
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
    std::unique_ptr<testing::started_program> start(std::vector<std::string> args, const std::string& tz = "UTC0",
                                                    bool sim = true) {
        std::vector<std::string> env;
        for (const std::string& entry : testing::current_environment()) {
            if (entry.rfind("HVX_SIM=", 0) && entry.rfind("TZ=", 0) && entry.rfind("HVX_TRACE=", 0) &&
                entry.rfind("HVX_REGISTRY=", 0))
                env.push_back(entry);
        }
        if (sim)
            env.push_back("HVX_SIM=" + bus.root().string());
        env.push_back("TZ=" + tz);
        env.push_back("HVX_REGISTRY=" + (folder.path() / "registry").string());

        return testing::start_program(HVXCAM_PATH, args, env, folder.path() / "out.txt", folder.path() / "err.txt");
    }

    // Waits for a program `start` began and collects what it printed.
    program_run finish(std::unique_ptr<testing::started_program> program) {
        program_run r;
        if (program)
            r.status = program->wait();
        r.out = text_of_output(read_text(folder.path() / "out.txt"));
        r.err = text_of_output(read_text(folder.path() / "err.txt"));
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
