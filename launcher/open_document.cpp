#include "launcher/open_document.h"

#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/window_host/window_host.h"

namespace launcher {

namespace {

namespace registry = platform::registry;

constexpr std::size_t kMaxRegistryText = 255;

std::string defaultValue(const std::string& keyPath) {
    const auto key = registry::Key::open(registry::Hive::ClassesRoot, keyPath);
    if (!key) return {};
    const auto value = key->queryString("");
    if (!value || value->size() > kMaxRegistryText) return {};
    return *value;
}

std::string directoryOf(const std::string& program) {
    const std::size_t separator = program.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : program.substr(0, separator);
}

}  // namespace

std::string registeredHandler(const std::string& path) {
    // The extension starts at the file name's first ".", so a dotted folder does not count.
    const std::size_t nameStart = path.find_last_of("\\/");
    const std::size_t dot = path.find('.', nameStart == std::string::npos ? 0 : nameStart + 1);
    if (dot == std::string::npos) return {};
    const std::string type = defaultValue(path.substr(dot));
    if (type.empty()) return {};
    std::string command = defaultValue(type + "\\shell\\open\\command");
    if (command.empty()) command = defaultValue(type + "\\shell\\verb1\\command");
    if (command.empty()) return {};
    // File names keep their case here, so the command is not upper-cased; the
    // program is its first word, quoted or not.
    const auto words = platform::process::splitCommandLine(command);
    return words.empty() ? std::string() : words.front();
}

bool openDocument(const std::string& path) {
    // The desktop's own association first, opened the desktop's way.
    const std::string associated = platform::window_host::findExecutable(path);
    if (!associated.empty() && platform::window_host::shellOpen(path, directoryOf(associated))) return true;
    std::string handler = associated.empty() ? registeredHandler(path) : associated;
    if (handler.empty()) handler = platform::process::findInPath("xdg-open");
    if (handler.empty()) return false;
    int error = 0;
    return static_cast<bool>(platform::process::Process::start({handler, path}, directoryOf(handler), error));
}

}  // namespace launcher
