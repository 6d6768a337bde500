#pragma once

#include <string>
#include <vector>

namespace launcher {

struct ServerArgumentSettings {
    bool addPortArgument = false;
    std::string port;
    std::vector<std::string> launcherArguments;  // the launcher's own, program name excluded
    std::string webappPath;
    bool log = false;
    std::string logFile;
    bool debug = false;
    bool jsp = false;
};

// The server's argument vector. It holds at most kMaxServerArguments
// entries: launcher arguments that do not fit are left out and listed in
// `refused`, the settings' entries are always kept.
inline constexpr std::size_t kMaxServerArguments = 100;
std::vector<std::string> buildServerArguments(const ServerArgumentSettings& settings,
                                              std::vector<std::string>& refused);

// ".\\" entries of a class path resolved against the program directory,
// then written for the VM: '\\' as '/' and ';' as the platform's ':'.
std::string expandClassPath(const std::string& classPath, const std::string& programDirectory);
std::string platformClassPath(const std::string& classPath);

}  // namespace launcher
