#include "launcher/browser.h"

#include "platform/registry/registry.h"

namespace launcher {

ProcessHandle Browser::startProcess(const std::string& commandLine) {
    int error = 0;
    // One command line, no separate program name: a registered path with blanks and no quotes still starts.
    return ProcessHandle::startCommandLine(commandLine, std::string(), error);
}

void IEBrowser::executablePath() {
    const auto key = platform::registry::Key::open(platform::registry::Hive::LocalMachine, kAppPathsKey);
    if (!key) return;
    const auto value = key->queryString("");
    if (!value || value->size() > kMaxPath) return;  // longer than the path buffer: as unreadable
    m_path = *value;
}

ProcessHandle IEBrowser::launch(const std::string& url) {
    if (m_path.empty()) executablePath();
    return startProcess(m_path + " -new " + url);
}

}  // namespace launcher
