#include "platform/process/process.h"

#include <windows.h>

#include <cerrno>
#include <stdexcept>

#include "platform/process/command_line.h"
#include "platform/text/utf16.h"
#include "platform/win32/error_numbers.h"
#include "platform/win32/kernel_handle.h"
#include "platform/threads/threads.h"

namespace platform::process {

using win32::KernelHandle;

// The process and the job that holds it and every process it starts, so that
// terminating ends the browser's helpers too, as a process group does.
struct ProcessState {
    KernelHandle process;
    KernelHandle job;  // empty when the process could not be put in one
    DWORD id = 0;
};

namespace {

// The longest command line CreateProcessW takes, its terminating zero included.
constexpr std::size_t kMaxCommandLine = 32767;

// What starting a program adds to the file errors.
int errnoFor(DWORD error) {
    switch (error) {
        case ERROR_DIRECTORY:  // the working folder: missing, or no folder
            return ENOENT;
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        case ERROR_BAD_FORMAT:
            return ENOEXEC;
        default:
            return win32::errnoFromWin32(error);
    }
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `path` itself when it names a file, else `path` with ".exe" when it has no
// extension and that names one, as the system completes a program name.
std::wstring existingProgram(const std::wstring& path) {
    if (isFile(path)) return path;
    const std::size_t name = path.find_last_of(L"\\/:");
    const std::size_t dot = path.rfind(L'.');
    const bool hasExtension = dot != std::wstring::npos && (name == std::wstring::npos || dot > name);
    if (!hasExtension && isFile(path + L".exe")) return path + L".exe";
    return {};
}

std::wstring environmentVariable(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return {};  // unset or empty
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);  // too small: `length` is the size it needs
    }
}

std::wstring findProgram(const std::wstring& name) {
    if (name.empty()) return {};
    if (name.find_first_of(L"\\/:") != std::wstring::npos) return existingProgram(name);
    const std::wstring path = environmentVariable(L"PATH");
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find(L';', at);
        if (end == std::wstring::npos) end = path.size();
        std::wstring directory = path.substr(at, end - at);
        at = end + 1;
        // Quotes around an entry are no part of the folder's name.
        if (directory.size() >= 2 && directory.front() == L'"' && directory.back() == L'"') {
            directory = directory.substr(1, directory.size() - 2);
        }
        if (directory.empty()) continue;
        if (directory.back() != L'\\' && directory.back() != L'/') directory += L'\\';
        std::wstring found = existingProgram(directory + name);
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace

namespace {

// Creates the process from `program` (null: the command line's first word,
// found the system's way) and `commandLine`, puts it in a job of its own and
// lets it run. Empty with `error` set when it cannot be started.
std::shared_ptr<ProcessState> launch(const wchar_t* program, std::wstring commandLine, const std::wstring& directory,
                                     int& error) {
    // A NUL (modified UTF-8 C0 80) would silently cut the text short.
    if (commandLine.find(L'\0') != std::wstring::npos || directory.find(L'\0') != std::wstring::npos) {
        error = EINVAL;
        return nullptr;
    }
    if (commandLine.size() >= kMaxCommandLine) {
        error = E2BIG;
        return nullptr;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // Suspended until it is in its job, so that nothing it starts escapes it;
    // no handles are inherited.
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &created)) {
        error = errnoFor(GetLastError());
        return nullptr;
    }
    auto state = std::make_shared<ProcessState>();
    state->process = KernelHandle(created.hProcess);
    state->id = created.dwProcessId;
    const KernelHandle thread(created.hThread);

    KernelHandle job(CreateJobObjectW(nullptr, nullptr));
    // Where this process may not nest jobs, the child runs without one and
    // terminate() ends the child alone.
    if (job && AssignProcessToJobObject(job.get(), state->process.get())) state->job = std::move(job);
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        error = errnoFor(GetLastError());
        static_cast<void>(TerminateProcess(state->process.get(), 1));  // it never ran; nothing to save
        return nullptr;
    }
    error = 0;
    return state;
}

}  // namespace

Process Process::start(const std::vector<std::string>& arguments, const std::string& workingDirectory, int& error) {
    Process process;
    error = 0;
    if (arguments.empty() || arguments.front().empty()) {
        error = ENOENT;
        return process;
    }
    std::wstring program;
    std::wstring commandLine;
    std::wstring directory;
    try {
        program = findProgram(text::toWide(arguments.front()));
        commandLine = text::toWide(joinCommandLine(arguments));
        directory = text::toWide(workingDirectory);
    } catch (const std::invalid_argument&) {
        error = EILSEQ;  // not UTF-8: no program or argument can be named by it
        return process;
    }
    if (program.empty()) {
        error = ENOENT;
        return process;
    }
    process.m_state = launch(program.c_str(), std::move(commandLine), directory, error);
    return process;
}

Process Process::startCommandLine(const std::string& commandLine, const std::string& workingDirectory, int& error) {
    Process process;
    error = 0;
    std::wstring line;
    std::wstring directory;
    try {
        line = text::toWide(commandLine);
        directory = text::toWide(workingDirectory);
    } catch (const std::invalid_argument&) {
        error = EILSEQ;
        return process;
    }
    process.m_state = launch(nullptr, std::move(line), directory, error);
    return process;
}

std::uint32_t Process::wait(std::uint32_t milliseconds) const {
    if (!m_state) return threads::kWaitFailed;
    return WaitForSingleObject(m_state->process.get(), milliseconds);
}

bool Process::terminate() const {
    if (!m_state) return false;
    if (WaitForSingleObject(m_state->process.get(), 0) == WAIT_OBJECT_0) return false;
    // Exit code 0: ended on purpose, not failed.
    if (m_state->job) return TerminateJobObject(m_state->job.get(), 0) != FALSE;
    return TerminateProcess(m_state->process.get(), 0) != FALSE;
}

long Process::id() const { return m_state ? static_cast<long>(m_state->id) : 0; }

std::string findInPath(const std::string& name) {
    try {
        return text::fromWide(findProgram(text::toWide(name)));
    } catch (const std::invalid_argument&) {
        return {};  // no file can be named by text that is not UTF-8
    }
}

void exitNow(int code) {
    // Unlike ExitProcess, no library is told of the exit: a thread stopped
    // inside the loader or the Java VM cannot hold the process up.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    ExitProcess(static_cast<UINT>(code));  // not reached: TerminateProcess on oneself does not return
}

}  // namespace platform::process
