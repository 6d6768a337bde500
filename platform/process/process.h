#pragma once
// Child processes, as the launcher starts and watches its browser: a shared
// handle that any thread may wait on or terminate, with Windows wait results.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::process {

struct ProcessState;

class Process {
public:
    Process() = default;

    // Starts `arguments[0]` (searched in PATH when it holds no folder) with
    // the rest as its arguments, this process's environment, and
    // `workingDirectory` (empty: the current one). The child leads a process
    // group of its own (on Windows: a job), so terminate() ends its helpers
    // too. On Windows the arguments become one command line that the child's
    // own splitting gives back unchanged, and no handles are inherited. An
    // empty handle and `error` (an errno value) when it cannot be started.
    static Process start(const std::vector<std::string>& arguments, const std::string& workingDirectory, int& error);
    // Starts a program from one command line, as Windows does when it is
    // given no separate program name: there an unquoted program path with
    // blanks (a registered browser's) is found by trying it up to each blank
    // in turn. Elsewhere the line is split as splitCommandLine does and
    // started as above.
    static Process startCommandLine(const std::string& commandLine, const std::string& workingDirectory, int& error);

    explicit operator bool() const { return static_cast<bool>(m_state); }
    bool operator==(const Process& other) const { return m_state == other.m_state; }

    // kWaitObject0 once the process has ended, kWaitTimeout, or kWaitFailed
    // (also for an empty handle). kInfinite waits without limit.
    std::uint32_t wait(std::uint32_t milliseconds) const;
    // Ends the process and its group at once; false when it had already ended.
    bool terminate() const;
    // The system's process id, 0 for an empty handle.
    long id() const;

private:
    std::shared_ptr<ProcessState> m_state;
};

// Splits a command line into arguments as Windows programs split theirs:
// blanks and tabs separate, double quotes group (a doubled quote inside a
// group is one quote), 2n backslashes before a quote give n backslashes and
// a quote that groups, 2n+1 give n and a literal quote; other backslashes
// stay as they are.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The full path of `name` found in PATH (or `name` itself when it holds a
// folder and is executable); empty when there is none. On Windows a name
// without an extension is also tried with ".exe", as the system does.
std::string findInPath(const std::string& name);

// Ends the process at once with `code`, without running anything else: for
// a process that must not wait for a thread it can no longer stop.
[[noreturn]] void exitNow(int code);

}  // namespace platform::process
