/*
 * Turns Directory table rows into full folder paths and names the standard folder properties under
 * a target root. resolveDirectories stores each key's path in a map once it is known and follows
 * parent links recursively. A set of keys under resolution catches cycles. targetName supplies the
 * folder name each child adds to its parent's path.
 */
#include "tools/installer-host/directory_paths.h"

#include "tools/installer-host/install_error.h"

#include <functional>
#include <set>

namespace installer_host {
namespace {

// Adds a trailing '/' when there is none, so an empty path becomes "/" and callers can append
// names directly.
std::string withSeparator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

// For "PROGRA~1|Program Files:src" the part before ':' is "PROGRA~1|Program Files", and the part
// after '|' gives "Program Files"; a value with neither mark is returned whole.
std::string targetName(const std::string& defaultDir) {
    std::string target = defaultDir.substr(0, defaultDir.find(':'));
    const std::size_t bar = target.find('|');
    if (bar != std::string::npos) target = target.substr(bar + 1);
    return target;
}

std::map<std::string, std::string> resolveDirectories(const std::vector<DirectoryRow>& rows,
                                                      const Properties& properties) {
    std::map<std::string, const DirectoryRow*> byKey;
    for (const auto& row : rows) byKey[row.directory] = &row;
    std::map<std::string, std::string> paths;
    std::set<std::string> inProgress;

    std::function<std::string(const std::string&)> resolve = [&](const std::string& key) -> std::string {
        if (const auto done = paths.find(key); done != paths.end()) return done->second;
        const auto row = byKey.find(key);
        if (row == byKey.end()) throw InstallError("the Directory table has no row \"" + key + "\"");
        // A key stays in inProgress only while its parents are being resolved, so meeting it again
        // means the parent chain loops back to it.
        if (!inProgress.insert(key).second) throw InstallError("the Directory table has a cycle at \"" + key + "\"");
        std::string path;
        // A non-empty property named like the directory overrides the table, so the standard
        // folders and TARGETDIR resolve from properties without consulting their parents.
        if (const auto property = properties.find(key); property != properties.end() && !property->second.empty()) {
            path = withSeparator(property->second);
        } else if (row->second->parent.empty() || row->second->parent == key) {
            const auto root = properties.find("TARGETDIR");
            if (root == properties.end() || root->second.empty()) {
                throw InstallError("the root directory \"" + key + "\" has no TARGETDIR");
            }
            path = withSeparator(root->second);
        } else {
            path = resolve(row->second->parent);
            const std::string name = targetName(row->second->defaultDir);
            // A "." or empty name leaves the directory in its parent's folder, with the same path
            // as the parent.
            if (name != "." && !name.empty()) path = withSeparator(path + name);
        }
        inProgress.erase(key);
        paths[key] = path;
        return path;
    };
    // Every key is resolved here, and rows already reached as parents are answered from paths
    // instead of being walked again.
    for (const auto& row : rows) resolve(row.directory);
    return paths;
}

Properties standardFolders(const std::string& targetRoot) {
    static constexpr const char* kFolders[] = {
        "AdminToolsFolder",  "AppDataFolder",   "CommonAppDataFolder", "CommonFiles64Folder",  "CommonFilesFolder",
        "DesktopFolder",     "FavoritesFolder", "FontsFolder",         "LocalAppDataFolder",   "MyPicturesFolder",
        "NetHoodFolder",     "PersonalFolder",  "PrintHoodFolder",     "ProgramFiles64Folder", "ProgramFilesFolder",
        "ProgramMenuFolder", "RecentFolder",    "SendToFolder",        "StartMenuFolder",      "StartupFolder",
        "System16Folder",    "System64Folder",  "SystemFolder",        "TempFolder",           "TemplateFolder",
        "WindowsFolder",
    };
    constexpr std::string_view kSuffix = "Folder";
    Properties folders;
    for (const std::string name : kFolders) {
        // Removes the six-character suffix, so "TempFolder" with the root "/t/" gives "/t/Temp/".
        folders[name] = targetRoot + name.substr(0, name.size() - kSuffix.size()) + "/";
    }
    folders["WindowsVolume"] = targetRoot + "WindowsVolume/";
    return folders;
}

}  // namespace installer_host
