// The installed JDK as the registry of a Windows machine with a Java runtime
// would describe it.
#include "platform/registry/defaults.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace platform::registry {
namespace {

namespace fs = std::filesystem;

constexpr const char* kJreKey = "Software\\JavaSoft\\Java Runtime Environment";

// JAVA_HOME, else the JDK behind the "java" found on the PATH's usual place.
std::optional<fs::path> javaHome() {
    if (const char* home = std::getenv("JAVA_HOME"); home != nullptr && *home != '\0') return fs::path(home);
    std::error_code error;
    for (const char* launcher : {"/usr/bin/java", "/usr/local/bin/java"}) {
        const fs::path real = fs::canonical(launcher, error);
        if (!error) return real.parent_path().parent_path();
    }
    return std::nullopt;
}

// "17" for a JDK whose release file says JAVA_VERSION="17.0.9"; "1.8" for "1.8.0_392".
std::optional<std::string> majorVersion(const fs::path& home) {
    std::ifstream release(home / "release");
    std::string line;
    constexpr std::string_view kKey = "JAVA_VERSION=\"";
    while (std::getline(release, line)) {
        if (!line.starts_with(kKey)) continue;
        std::string version = line.substr(kKey.size());
        version = version.substr(0, version.find('"'));
        const std::size_t firstDot = version.find('.');
        if (version.starts_with("1.")) return version.substr(0, version.find('.', 2));
        return version.substr(0, firstDot);
    }
    return std::nullopt;
}

}  // namespace

void addJavaSoftDefaults(KeyTree& tree) {
    const auto home = javaHome();
    if (!home) return;
    std::error_code error;
    const fs::path library = *home / "lib" / "server" / "libjvm.so";
    if (!fs::is_regular_file(library, error)) return;
    // A JDK whose version cannot be read still answers the lookup's own fallback.
    const std::string version = majorVersion(*home).value_or("1.3");
    tree.setString(Hive::LocalMachine, kJreKey, "CurrentVersion", version);
    const std::string versionKey = std::string(kJreKey) + "\\" + version;
    tree.setString(Hive::LocalMachine, versionKey, "RuntimeLib", library.string());
    tree.setString(Hive::LocalMachine, versionKey, "JavaHome", home->string());
}

}  // namespace platform::registry
