#pragma once
// printf-style log lines of the drives and the formatter (fixed formats of
// this code; outside text only ever goes in as a %s argument).

#include <cstdarg>
#include <cstdio>
#include <string>

namespace hvx::updater {

__attribute__((format(printf, 1, 2))) inline std::string DriveLogLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

}  // namespace hvx::updater
