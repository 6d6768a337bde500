#pragma once

#include <cstdarg>
#include <cstddef>

namespace logging {

// The diagnostic log as the rest of the system sees it: one line per call,
// exactly the caller's text. Implementations never throw and never fail
// towards the caller; a log that cannot be written drops lines silently.
class Logger {
public:
    // logf output, terminator included, never exceeds this many bytes, so a
    // formatted line holds at most kLineBufferSize - 1 characters.
    static constexpr std::size_t kLineBufferSize = 1024;

    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    virtual ~Logger() = default;

    // Writes one line. A null text is logged as "(null)".
    virtual void log(const char* text) noexcept = 0;

    // Formats with the language described in common/format.h and logs the
    // result; longer output is cut at kLineBufferSize - 1 characters.
    void logf(const char* format, ...) noexcept;
    virtual void vlogf(const char* format, std::va_list args) noexcept;
};

}  // namespace logging
