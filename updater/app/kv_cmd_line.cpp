/*
 * Turns the command line into the switch values that start-up and the dialog read. The constructor
 * does all the parsing in one pass over a token list: tokens that serve as arguments are claimed
 * first, then the remaining ones are searched for switch names. Results land in the object's
 * fields, but the two-drive settings also go to the configuration object and the ROM revision to a
 * process-wide value. A clash of layouts is left as the last error, which the caller has to check
 * after construction. The rest supplies the program name, the help texts and a check of the log
 * folder.
 */
#include "updater/app/kv_cmd_line.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_text.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace hvx::updater {

namespace {

// Shared by the whole process and not reset when a processor is destroyed. The number is atomic,
// while the name needs the mutex because a string cannot be read during a write.
std::atomic<std::uint16_t> g_forcedRomRevision{0};
std::mutex g_programNameLock;
std::string g_programName;

// A switch tested in the constructor must be listed here too; otherwise it is recorded as unknown
// and a preceding switch could take it as its argument.
const char* const kSwitchNames[] = {"log",    "autostart",  "autoquit", "autoall", "default", "format",
                                    "?",      "english",    "fat16",    "recover2dd", "std",  "adv",
                                    "min",    "lang",       "silent",   "erasemedia", "romid"};

// Matching uses the lower-case copy; file and folder names are taken from the raw text, since
// their case matters. The flag marks a token already claimed as an argument.
struct Token {
    std::string raw;
    std::string low;
    bool argument = false;
};

// Splits at whitespace alone, with quotes treated as ordinary characters, and never yields an
// empty token.
std::vector<Token> tokenize(const std::string& text) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = text.find_first_not_of(" \t\r\n", pos);
        if (start == std::string::npos)
            break;
        std::size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        Token t;
        t.raw = text.substr(start, end - start);
        t.low = t.raw;
        for (char& c : t.low)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        tokens.push_back(std::move(t));
        pos = end;
    }
    return tokens;
}

bool contains_switch(const std::string& token, const std::string& name) {
    return token.find("/" + name) != std::string::npos || token.find("-" + name) != std::string::npos;
}

// Stricter than contains_switch: in a joined token such as "/silent/log" both switches count as
// given, but only the last one, log, may take the next token as its argument.
bool ends_with_switch(const std::string& token, const std::string& name) {
    for (const char* prefix : {"/", "-"}) {
        std::string s = prefix + name;
        if (token.size() >= s.size() && token.compare(token.size() - s.size(), s.size(), s) == 0)
            return true;
    }
    return false;
}

// A token that holds a switch name after '/' or '-' is that switch and
// cannot be another switch's argument ("/log /formatdata" is two switches).
// A path with a folder ("/tmp/min/format.txt", "./my-log.txt") is a name.
bool is_switch_token(const std::string& token) {
    if (token.find('/', 1) != std::string::npos)
        return false;
    for (const char* name : kSwitchNames)
        if (contains_switch(token, name))
            return true;
    return false;
}

// Accepts 0 to FFFF and leaves the output untouched on failure. Empty text is refused first,
// because strtoul would read it as a valid 0.
bool parse_hex(const std::string& text, unsigned& out) {
    if (text.empty())
        return false;
    // strtoul sets errno on overflow but never clears it, so a stale ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (*end || errno == ERANGE || value > 0xFFFF)
        return false;
    out = static_cast<unsigned>(value);
    return true;
}

}  // namespace

std::uint16_t ForcedRomRevision() { return g_forcedRomRevision.load(); }
void SetForcedRomRevision(std::uint16_t revision) { g_forcedRomRevision.store(revision); }

CKvCmdLineProcessor::CKvCmdLineProcessor(CKvConfigInfo* config, const std::string& commandLine) : config_(config) {
    if (config_) {
        config_->AutostartDefault(autostart_);
        config_->AutoquitDefault(autoquit_);
    }
    std::vector<Token> tokens = tokenize(commandLine);
    bool english = false;
    for (const Token& t : tokens)
        english = english || t.low == "english";

    // Arguments first, so that a path such as "/tmp/min/log.txt" after /log
    // does not count as switches.
    auto argument_after = [&](const char* name, bool skipEnglish) -> const Token* {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].argument || !ends_with_switch(tokens[i].low, name))
                continue;
            std::size_t next = i + 1;
            // For "/log English out.txt" the word English is stepped over and out.txt becomes the
            // file name.
            if (skipEnglish && english && next < tokens.size() && tokens[next].low == "english")
                ++next;
            if (next >= tokens.size() || is_switch_token(tokens[next].low))
                return nullptr;
            tokens[next].argument = true;
            return &tokens[next];
        }
        return nullptr;
    };
    // The order counts: a token claimed by an earlier call is no longer seen as a switch by the
    // later ones.
    const Token* logArgument = argument_after("log", true);
    const Token* folderArgument = argument_after("recover2dd", false);
    const Token* langArgument = argument_after("lang", false);
    const Token* romArgument = argument_after("romid", false);

    auto given = [&](const char* name) {
        for (const Token& t : tokens)
            if (!t.argument && contains_switch(t.low, name))
                return true;
        return false;
    };

    bool autoall = given("autoall");
    // A configured default of autostart or autoquit stays when the switch is absent.
    if (given("autostart") || autoall)
        autostart_ = 1;
    if (given("autoquit") || autoall)
        autoquit_ = 1;
    if (given("default") || autoall)
        default_ = 1;
    if (given("log")) {
        logEnabled_ = 1;
        // The word English has an effect only together with the log switch.
        logInEnglish_ = english ? 1 : 0;
        if (logArgument)
            logFileName_ = logArgument->raw;
    }
    help_ = given("?") ? 1 : 0;
    format_ = given("format") ? 1 : 0;
    fat16_ = given("fat16") ? 1 : 0;
    if (given("recover2dd")) {
        twoDataDrives_ = 1;
        // Two data drives imply formatting; this has to follow the plain format assignment above,
        // which would otherwise reset it to 0.
        format_ = 1;
        if (config_)
            config_->SetTwoDataDrives(1);
        if (folderArgument) {
            secondDriveFolderGiven_ = 1;
            if (config_)
                config_->SetSecondDriveFolder(folderArgument->raw);
        }
    }
    eraseMedia_ = given("erasemedia") ? 1 : 0;
    standard_ = given("std") ? 1 : 0;
    advanced_ = given("adv") ? 1 : 0;
    minimal_ = given("min") ? 1 : 0;
    // Each flag is 0 or 1, so "/std /adv" sums to 2 and fails. Parsing still continues; start-up
    // ends when it finds the error.
    if (standard_ + advanced_ + minimal_ > 1)
        SetLastError(-3);

    if (given("lang") && langArgument) {
        std::size_t comma = langArgument->low.find(',');
        unsigned primary = 0, sub = 0;
        // Example: "7,1" gives (1 << 10) | 7 = 0x0407. A missing comma or a bad number leaves the
        // forced language unchanged.
        if (comma != std::string::npos && parse_hex(langArgument->low.substr(0, comma), primary) &&
            parse_hex(langArgument->low.substr(comma + 1), sub))
            forcedLanguage_ = static_cast<std::uint16_t>(((sub << 10) | (primary & 0x3FF)) & 0xFFFF);
    }
    if (given("silent")) {
        silent_ = 1;
        // Implies the same three switches as autoall, overriding configured defaults.
        autostart_ = autoquit_ = default_ = 1;
    }
    // Records only the first unknown switch, in its original spelling and without setting an
    // error. Plain words that are not arguments pass unnoticed.
    for (const Token& t : tokens) {
        if (t.argument || t.low.empty() || (t.low[0] != '/' && t.low[0] != '-'))
            continue;
        bool known = false;
        for (const char* name : kSwitchNames)
            known = known || contains_switch(t.low, name);
        if (!known) {
            unknownSwitch_ = t.raw;
            break;
        }
    }
    if (given("romid") && romArgument) {
        errno = 0;
        char* end = nullptr;
        // Decimal, unlike the language pair. Trailing characters, as in "12x", or a value above
        // 65535 leave the stored revision as it was.
        unsigned long value = std::strtoul(romArgument->low.c_str(), &end, 10);
        if (!*end && errno != ERANGE && value <= 0xFFFF)
            SetForcedRomRevision(static_cast<std::uint16_t>(value));
    }
}

void CKvCmdLineProcessor::SetProgramName(const std::string& name) {
    std::lock_guard guard(g_programNameLock);
    g_programName = name;
}

// Returns a copy made under the lock, so a later SetProgramName cannot change what the caller
// holds.
std::string CKvCmdLineProcessor::ProgramName() {
    std::lock_guard guard(g_programNameLock);
    return g_programName.empty() ? std::string(CKvConfigInfo::ProgramFileName()) : g_programName;
}

std::string CKvCmdLineProcessor::LogFolderProblem() const {
    if (!logEnabled_ || logFileName_.empty())
        return {};
    const std::filesystem::path folder = std::filesystem::path(logFileName_).parent_path();
    // A bare file name has no parent path, so there is no folder to check.
    if (folder.empty())
        return {};
    // With an error code these queries do not throw; a folder that cannot be examined counts as a
    // problem.
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return {};
    return "cannot write the log file " + logFileName_ + ": " + folder.string() +
           (std::filesystem::exists(folder, ec) ? " is not a folder" : " does not exist");
}

// Fixed English text that needs no resource object, unlike UsageText. The status in its last line
// comes from keeping the low eight bits: 256 - 53 = 203.
std::string CKvCmdLineProcessor::HelpText() {
    const std::string name = ProgramName();
    return "usage: " + name + " [/autostart] [/autoquit] [/default] [/autoall] [/silent] [/format] [/fat16]\n"
           "       [/erasemedia] [/recover2dd [FOLDER]] [/std | /adv | /min] [/lang x,x] [/romid N]\n"
           "       [/log [FILE]] [/log English [FILE]]\n"
           "       " + name + " /? | --help | --version\n"
           "\n"
           "Updates the firmware of the player plugged into this PC. Switches start with\n"
           "'/' or '-':\n"
           "  /autostart      start the update as soon as a player is ready\n"
           "  /autoquit       close the program when the update is done\n"
           "  /default        answer every question with its default\n"
           "  /autoall        /autostart, /autoquit and /default together\n"
           "  /silent         /autoall without a window; a run that finds no player ends\n"
           "  /format         format the data area; /fat16 as FAT16\n"
           "  /erasemedia     erase the whole media first\n"
           "  /recover2dd     two data drives (their files kept in FOLDER)\n"
           "  /std /adv /min  the dialog's layout\n"
           "  /lang x,x       the firmware's language resource (primary,sub in hex)\n"
           "  /romid N        use ROM revision N instead of the player's\n"
           "  /log FILE       log every step to FILE (default updater_log.txt); its folder\n"
           "                  must exist. /log English FILE logs in English\n"
           "  /?              this usage in the user's language (a box with a display)\n"
           "  --help          this text; --version the program's version\n"
           "  --record FILE   write the traffic with the player to FILE (docs/recordings.md)\n"
           "\n"
           "Without a display the program opens no window and updates nothing; boxes\n"
           "go to stderr.\n"
           "\n"
           "Exit status: 0 done; 1 HVX_SIM names no folder; 2 bad usage (an unknown\n"
           "switch, a log folder that does not exist); else the error code of the step\n"
           "that failed, as the system keeps it (-53 ends as 203).\n";
}

// Switch names are passed into the loaded text as arguments, so their order must stay in step with
// that string. The silent switch is not among them, hence its line is appended in English for
// every language.
std::string CKvCmdLineProcessor::UsageText(CKvResource& resource) const {
    std::string format;
    resource.LoadString(3205, format);
    return FormatText(format, {ProgramName(), "autostart", "autoquit", "default", "autoall",
                               "format", "erasemedia", "log", "log", "?", "lang", "autostart", "autoquit",
                               "default", "autoall", "autostart", "autoquit", "default", "format", "erasemedia",
                               "log", "log", "lang"}) +
           "/silent\t\t - runs as /autoall without a window; a run that finds no player ends.\r\n";
}

}  // namespace hvx::updater
