#pragma once

#include <mutex>

#include "common/logger.h"
#include "platform/files/file_system.h"

namespace logging {

// The log file: "Log started", the callers' lines, "Log stopped". Every line
// ends in carriage return and line feed on every platform and is flushed when
// written, so a process that dies leaves everything logged so far.
//
// log() may be called from any number of threads; open() and destruction
// expect to be alone with the writer. Nothing here throws or reports an error:
// a file that cannot be opened, or is never opened, simply receives nothing.
class FileLogger : public Logger {
public:
    enum class Echo { Off, StandardError };

    explicit FileLogger(Echo echo = Echo::Off) noexcept;
    ~FileLogger() override;

    // Closes a file opened before (without a stop line), truncates or creates
    // `name` and writes "Log started" into it.
    void open(const char* name) noexcept;

    // With echo on, the text also goes to standard error, file or no file.
    void log(const char* text) noexcept override;

private:
    void writeLine(const char* text) noexcept;  // caller holds m_lock

    platform::files::AppendFile m_file;
    bool m_started = false;  // open() was called, whether or not it succeeded
    const Echo m_echo;
    std::mutex m_lock;
};

}  // namespace logging
