/*
 * Builds the server's command line and rewrites class paths for the VM. buildServerArguments puts
 * the fixed options and the optional port first, the launcher's own arguments next and the
 * settings-driven options last. The launcher arguments get only the room left under
 * kMaxServerArguments. JVMThread applies expandClassPath and then platformClassPath.
 */
#include "launcher/server_arguments.h"

namespace launcher {

std::vector<std::string> buildServerArguments(const ServerArgumentSettings& settings,
                                              std::vector<std::string>& refused) {
    std::vector<std::string> head = {"-socktimeout", "-nostdout"};
    if (settings.addPortArgument) {
        head.push_back("-port");
        head.push_back(settings.port);
    }
    std::vector<std::string> tail = {"-webapp", settings.webappPath};
    if (settings.log) {
        tail.push_back("-log");
        tail.push_back("-logfile");
        tail.push_back(settings.logFile);
    }
    if (settings.debug) tail.push_back("-debug");
    if (settings.jsp) tail.push_back("-jsp");

    // With port and log on, head holds 4 entries and tail 5, which leaves 91 places; with debug
    // and jsp as well, 89.
    const std::size_t room = kMaxServerArguments - head.size() - tail.size();
    std::vector<std::string> arguments = std::move(head);
    for (std::size_t i = 0; i < settings.launcherArguments.size(); ++i) {
        // Arguments are kept in order until the room is used up, and every later one goes to
        // refused.
        if (i < room) {
            arguments.push_back(settings.launcherArguments[i]);
        } else {
            refused.push_back(settings.launcherArguments[i]);
        }
    }
    arguments.insert(arguments.end(), tail.begin(), tail.end());
    return arguments;
}

std::string expandClassPath(const std::string& classPath, const std::string& programDirectory) {
    std::string expanded;
    std::size_t at = 0;
    for (;;) {
        // Only the two characters ".\\" are replaced: with directory "/opt/p/",
        // ".\\lib\\a.jar;./x.jar" becomes "/opt/p/lib\\a.jar;./x.jar".
        const std::size_t found = classPath.find(".\\", at);
        if (found == std::string::npos) break;
        expanded.append(classPath, at, found - at);
        expanded += programDirectory;
        at = found + 2;
    }
    expanded.append(classPath, at, std::string::npos);
    return expanded;
}

std::string platformClassPath(const std::string& classPath) {
    std::string result = classPath;
    for (char& c : result) {
        if (c == '\\')
            c = '/';
        else if (c == ';')
            c = ':';
    }
    return result;
}

}  // namespace launcher
