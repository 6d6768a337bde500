#pragma once
// The options the launcher creates its VM with, built from its settings.

#include <cstdint>
#include <string>
#include <vector>

#include "common/logger.h"
#include "jvmhost/launcher_settings.h"

namespace jvmhost {

// The "-Xmx" size in megabytes as text, from the machine's memory in megabytes.
std::string maximumHeapText(LauncherSettings& settings, std::uint64_t physicalMegabytes);

// In order: -Xms, -Xmx, the additional options (each logged), the class path
// and one -D per "properties" entry. `classPath` is used as given.
std::vector<std::string> launcherVmOptions(LauncherSettings& settings, const std::string& classPath,
                                           std::uint64_t physicalMegabytes, logging::Logger& log);

// False when the options ask for an initial heap larger than the maximum
// one: the VM would end the whole process on that instead of failing. Sizes
// that are not plain numbers are left to the VM, which refuses them itself.
bool heapSizesConsistent(const std::vector<std::string>& options);

// The VM library the launcher uses: "jre_path" relative to the program
// directory when set, else the registry's. Empty when there is none or the
// path would be longer than kMaxLibraryPath.
inline constexpr std::size_t kMaxLibraryPath = 259;
std::string launcherJvmLibrary(LauncherSettings& settings, const std::string& programDirectory);

}  // namespace jvmhost
