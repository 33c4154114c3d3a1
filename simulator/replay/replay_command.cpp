/*
 * Runs the replay command in one of three modes: checking a recording, telling how a replay went,
 * or putting a recording on the bus. The first two are recognised only as an option with exactly
 * one argument after it; anything else is read as a file with options. Findings go to `out` and
 * complaints to `err`, and the value returned is the exit status.
 */
#include "simulator/replay/replay_command.h"

#include "simulator/atomic_file.h"
#include "simulator/replay/recording_check.h"
#include "simulator/replay/replay_setup.h"

#include <filesystem>

namespace hvx::sim::replay {

const char* const kReplayUsage =
    "  replay FILE [--name NAME] [--image IMG]\n"
    "                              plug in a device that answers from the recording FILE\n"
    "                              (default name replay; docs/recordings.md); IMG, the device's\n"
    "                              whole medium, answers reads it keeps only as digests\n"
    "  replay --check FILE         whether FILE is a well-formed recording, and what it holds\n"
    "  replay --result NAME        how the replay went: exit 0 when every recorded request\n"
    "                              was answered as recorded, else the first difference\n";

namespace {

int usage(std::ostream& err, const std::string& why) {
    err << "hvxsim: " << why << "\nTry 'hvxsim --help'.\n";
    return 2;
}

// Reading stops at the first line that cannot be parsed, while the problems of a parsed recording
// are all listed, and the summary is still printed for a faulty one.
int check(const std::string& file, std::ostream& out, std::ostream& err) {
    std::string error;
    auto text = read_text_file(file, &error);
    if (!text) {
        err << "hvxsim: " << error << "\n";
        return 1;
    }
    Recording recording;
    if (auto e = read_recording(*text, recording)) {
        err << "hvxsim: " << located_error(file, e->line, e->message) << "\n";
        return 1;
    }
    RecordingSummary summary = check_recording(recording);
    for (const auto& p : summary.problems)
        err << "hvxsim: " << file << ": " << p << "\n";
    out << file << ": " << (summary.problems.empty() ? "a well-formed" : "a faulty") << " recording, format version "
        << kFormatVersion << ", " << recording.records.size() << " lines after the header"
        << (recording.data ? ", sector bytes kept" : ", sector bytes as digests") << "\n";
    for (const auto& [op, n] : summary.lines_per_op)
        out << "  " << op << ": " << n << "\n";
    for (const auto& d : summary.devices)
        out << "  device: " << d << "\n";
    return summary.problems.empty() ? 0 : 1;
}

}  // namespace

int replay_command(const std::vector<std::string>& args, const std::string& dir, std::ostream& out,
                   std::ostream& err) {
    if (args.size() == 2 && args[0] == "--check")
        return check(args[1], out, err);
    // --check has returned by now: it needs the file alone, no simulator folder.
    SimFolder folder(dir);
    if (args.size() == 2 && args[0] == "--result") {
        ReplayOutcome outcome = replay_outcome(folder, args[1]);
        (outcome.complete ? out : err) << (outcome.complete ? "" : "hvxsim: ") << args[1] << ": " << outcome.text << "\n";
        return outcome.complete ? 0 : 1;
    }
    std::string file, name = "replay", image;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option without a value after it fails this test, falls to the dash test below and
        // ends as bad usage; a value is taken as it stands, even if it starts with a dash.
        if (args[i] == "--name" && i + 1 < args.size())
            name = args[++i];
        else if (args[i] == "--image" && i + 1 < args.size())
            image = args[++i];
        else if (args[i].starts_with("-") || !file.empty())
            return usage(err, "replay takes FILE [--name NAME] [--image IMG], --check FILE or --result NAME");
        else
            file = args[i];
    }
    if (file.empty())
        return usage(err, "replay needs a recording");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An empty string means success here.
    if (auto e = create_replay(folder, name, file, image); !e.empty()) {
        err << "hvxsim: " << e << "\n";
        return 1;
    }
    // Looked up after the creation because the arguments name no drive letter; '?' is printed when
    // the name is not found.
    auto entry = folder.find(name);
    out << "replaying " << file << " as " << name << " on drive " << (entry ? entry->description.letter : '?') << ":\n";
    return 0;
}

}  // namespace hvx::sim::replay
