// The browser the launcher starts, as App Paths would register it: an
// installed Chromium-family browser, wrapped so that each start gets a
// private profile. With its own profile the browser never hands the page to
// one that already runs and exits; its process lives exactly as long as the
// page's window, and the profile is removed when it has ended.
#include "platform/registry/defaults.h"

#include <string>

#include "platform/process/process.h"

namespace platform::registry {

namespace {

constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
// The launcher reads the path into a buffer of 260 bytes.
constexpr std::size_t kMaxAppPath = 259;
constexpr const char* kBrowsers[] = {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable"};

// Split as Windows splits a command line, this gives: /bin/sh, -c, the
// script, the browser; the caller's arguments follow as "$@".
std::string wrappedCommand(const std::string& browser) {
    // The browser replaces the shell, so its own process is the one watched and ended; a
    // watcher in a session of its own (outside the group that is ended with the browser)
    // removes the profile once that process is gone, however it ended.
    const std::string script =
        "p=$(mktemp -dt lumvane-browser.XXXXXX)||exit 1;"
        "setsid sh -c 'while kill -0 $0;do sleep 1;done;rm -rf \"$1\"' $$ \"$p\" </dev/null >/dev/null 2>&1 & "
        "exec \"$0\" --user-data-dir=\"$p\" --no-first-run \"$@\"";
    std::string quoted;
    for (const char c : script) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return "/bin/sh -c \"" + quoted + "\" " + browser;
}

}  // namespace

void addBrowserDefaults(KeyTree& tree) {
    for (const char* name : kBrowsers) {
        const std::string browser = process::findInPath(name);
        if (browser.empty() || browser.find_first_of(" \t\"") != std::string::npos) continue;
        const std::string command = wrappedCommand(browser);
        if (command.size() > kMaxAppPath) continue;  // the launcher could not read it
        tree.setString(Hive::LocalMachine, kAppPathsKey, "", command);
        return;
    }
}

}  // namespace platform::registry
