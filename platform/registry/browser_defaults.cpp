// The browser the launcher starts, as App Paths would register it: an
// installed Chromium-family browser, wrapped so that each start gets a
// private profile. With its own profile the browser never hands the page to
// one that already runs and exits; its process lives exactly as long as the
// page's window, and the profile is removed when it ends normally.
#include "platform/registry/defaults.h"

#include <string>

#include "platform/process/process.h"

namespace platform::registry {

namespace {

constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
constexpr const char* kBrowsers[] = {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable"};

// Split as Windows splits a command line, this gives: /bin/sh, -c, the
// script, the browser; the caller's arguments follow as "$@".
std::string wrappedCommand(const std::string& browser)
{
    const std::string script =
        "p=$(mktemp -d \"${TMPDIR:-/tmp}/lumvane-browser.XXXXXX\") || exit 1; "
        "\"$0\" --user-data-dir=\"$p\" --no-first-run --no-default-browser-check \"$@\"; "
        "s=$?; rm -rf \"$p\"; exit $s";
    std::string quoted;
    for (const char c : script) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return "/bin/sh -c \"" + quoted + "\" " + browser;
}

} // namespace

void addBrowserDefaults(KeyTree& tree)
{
    for (const char* name : kBrowsers) {
        const std::string browser = process::findInPath(name);
        if (browser.empty() || browser.find_first_of(" \t\"") != std::string::npos) continue;
        tree.setString(Hive::LocalMachine, kAppPathsKey, "", wrappedCommand(browser));
        return;
    }
}

} // namespace platform::registry
