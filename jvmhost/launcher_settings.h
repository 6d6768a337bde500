#pragma once
// The settings the launcher's VM creation reads, as the launcher's
// configuration offers them; the VM host sees no more of the configuration.

#include <string>
#include <utility>
#include <vector>

namespace jvmhost {

class LauncherSettings {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;

    virtual ~LauncherSettings() = default;
    // Empty when the section or the key is missing.
    virtual std::string getValue(const std::string& section, const std::string& key) = 0;
    // `fallback` when the section or the key is missing.
    virtual std::string getValueOr(const std::string& section, const std::string& key, const std::string& fallback) = 0;
    // The section's entries in key order, equal keys in file order.
    virtual Entries getSection(const std::string& section) = 0;
};

}  // namespace jvmhost
