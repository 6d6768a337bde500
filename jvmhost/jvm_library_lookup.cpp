/*
 * Finds the path of the Java VM library in the registry's Java runtime key. The subkey named by
 * CurrentVersion is tried first, then "1.3" and "1.2", and the first one that opens supplies
 * RuntimeLib. The buffer overload copies the result for callers that work with a fixed-size
 * buffer.
 */
#include "jvmhost/jvm_library_lookup.h"

#include "platform/registry/registry.h"

#include <cstring>

namespace jvmhost {
namespace {

using platform::registry::Hive;
using platform::registry::Key;

constexpr const char* kRuntimeKey = "Software\\JavaSoft\\Java Runtime Environment";

// The terminator has to fit as well: 259 characters pass and 260 do not.
bool fits(const std::string& text) { return text.size() < kPathCapacity; }

}  // namespace

std::optional<std::string> findJvmLibrary() {
    const auto runtime = Key::open(Hive::LocalMachine, kRuntimeKey);
    if (!runtime) return std::nullopt;
    std::string version = runtime->queryString("CurrentVersion").value_or("1.3");
    if (!fits(version)) version = "1.3";

    std::optional<Key> versionKey;
    // If CurrentVersion is itself "1.3", that subkey is simply tried twice.
    for (const std::string& candidate : {version, std::string("1.3"), std::string("1.2")}) {
        // An empty name would open the runtime key itself.
        if (!candidate.empty()) versionKey = runtime->openSubKey(candidate);
        if (versionKey) break;
    }
    if (!versionKey) return std::nullopt;
    auto library = versionKey->queryString("RuntimeLib");
    if (!library || !fits(*library)) return std::nullopt;
    return library;
}

bool findJvmLibrary(char* buffer, std::size_t capacity) {
    const auto library = findJvmLibrary();
    // With a capacity of 260, at most 259 characters plus the terminator are copied.
    if (!library || library->size() >= capacity) return false;
    std::memcpy(buffer, library->c_str(), library->size() + 1);
    return true;
}

}  // namespace jvmhost
