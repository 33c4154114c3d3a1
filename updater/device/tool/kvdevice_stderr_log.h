#pragma once
// The updater's log lines on stderr, shown only with --verbose.

#include "updater/app/kv_base.h"

#include <iostream>
#include <string>

namespace hvx::kvdevice {

class StderrLog : public updater::CKvBaseToLogger {
public:
    explicit StderrLog(bool verbose) : verbose_(verbose) {}
    int Log(const std::string& text) override {
        if (verbose_)
            std::cerr << text << "\n";
        return 0;
    }

private:
    bool verbose_;
};

}  // namespace hvx::kvdevice
