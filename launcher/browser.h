#pragma once

#include <string>

#include "platform/process/process.h"

namespace launcher {

using ProcessHandle = platform::process::Process;

// The browser the launcher opens its start page in.
class Browser {
public:
    static constexpr std::size_t kMaxPath = 259;

    Browser() = default;
    virtual ~Browser() = default;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    virtual void executablePath() = 0;
    // The started browser's process, or an empty handle.
    virtual ProcessHandle launch(const std::string& url) = 0;

    const std::string& path() const { return m_path; }

protected:
    // Starts a process from a command line alone, as Windows does without a separate program name.
    static ProcessHandle startProcess(const std::string& commandLine);

    std::string m_path;
};

// The browser registered under App Paths "IEXPLORE.EXE", started with
// " -new " and the address.
class IEBrowser final : public Browser {
public:
    static constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";

    void executablePath() override;
    ProcessHandle launch(const std::string& url) override;
};

}  // namespace launcher
