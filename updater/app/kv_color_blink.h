#pragma once
// Blink periods of the colour label: codes 0, 1 and 2 are 2000, 1000 and
// 500 ms; any other value is a period in milliseconds.

namespace hvx::updater {

inline int BlinkPeriodMs(int code) {
    switch (code) {
    case 0: return 2000;
    case 1: return 1000;
    case 2: return 500;
    default: return code;
    }
}

}  // namespace hvx::updater
