#pragma once
// The updater's command-line switches. A switch counts when a token contains
// "/" or "-" followed by its name (tokens are lower-cased); the tokens that
// are arguments of "log", "recover2dd", "lang" and "romid" are not searched.

#include "updater/app/kv_base.h"

#include <cstdint>
#include <string>

namespace hvx::updater {

class CKvConfigInfo;
class CKvResource;

// Forced ROM revision of "romid" (0 = none), read before the device's own.
std::uint16_t ForcedRomRevision();
void SetForcedRomRevision(std::uint16_t revision);

class CKvCmdLineProcessor : public CKvBaseToCmdLineProcessor {
public:
    // Parses at once; GetLastError() is 0 or -3 (more than one of std, adv, min).
    CKvCmdLineProcessor(CKvConfigInfo* config, const std::string& commandLine);

    bool Fat16Requested() const override { return fat16_ != 0; }

    int LogEnabled() const { return logEnabled_; }
    int LogInEnglish() const { return logInEnglish_; }
    const std::string& LogFileName() const { return logFileName_; }
    int Autostart() const { return autostart_; }
    int Autoquit() const { return autoquit_; }
    int Default() const { return default_; }
    int Format() const { return format_; }
    int Help() const { return help_; }
    int Fat16() const { return fat16_; }
    int TwoDataDrives() const { return twoDataDrives_; }
    int SecondDriveFolderGiven() const { return secondDriveFolderGiven_; }
    int Standard() const { return standard_; }
    int Advanced() const { return advanced_; }
    int Minimal() const { return minimal_; }
    std::uint16_t ForcedLanguage() const { return forcedLanguage_; }
    int Silent() const { return silent_; }
    int EraseMedia() const { return eraseMedia_; }
    CKvConfigInfo* Config() const { return config_; }

    // String 3205 filled with the program and switch names, then the line of
    // "silent", which the string does not list.
    std::string UsageText(CKvResource& resource) const;

    // The first token that looks like a switch ('/' or '-' first) but names
    // none and is no switch's argument; empty when there is none.
    const std::string& UnknownSwitch() const { return unknownSwitch_; }
    // Why the log file named by "log" cannot be written (its folder does not
    // exist or is no folder); empty when nothing is wrong.
    std::string LogFolderProblem() const;

    // The program's file name on this system, for the usage text (the
    // default is the name it has on Windows).
    static void SetProgramName(const std::string& name);
    static std::string ProgramName();
    // --help: every switch, in English, with the program's name.
    static std::string HelpText();

private:
    int logEnabled_ = 0;
    int logInEnglish_ = 0;
    std::string logFileName_;
    int autostart_ = 0;
    int autoquit_ = 0;
    int default_ = 0;
    int format_ = 0;
    int help_ = 0;
    int fat16_ = 0;
    int twoDataDrives_ = 0;
    int secondDriveFolderGiven_ = 0;
    int standard_ = 0;
    int advanced_ = 0;
    int minimal_ = 0;
    std::uint16_t forcedLanguage_ = 0;
    int silent_ = 0;
    int eraseMedia_ = 0;
    std::string unknownSwitch_;
    CKvConfigInfo* config_;
};

}  // namespace hvx::updater
