// The target folders of a package's Directory table, resolved as Windows
// Installer resolves them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace installer_host {

struct DirectoryRow {
    std::string directory;
    std::string parent;
    std::string defaultDir;
};

using Properties = std::map<std::string, std::string>;

// The folder name a DefaultDir value gives on the target side: the part
// before ':' (the source side follows it), and of "short|long" the long
// name; "." stays "." (the parent's own folder).
std::string targetName(const std::string& defaultDir);

// Every directory's full path, ending with '/': a directory whose key is a
// set property takes its value; a root (no parent, or itself as parent) takes
// TARGETDIR; every other one its parent's path and its target name. Raises
// InstallError for a parent that is missing, a cycle, or a root without TARGETDIR.
std::map<std::string, std::string> resolveDirectories(const std::vector<DirectoryRow>& rows,
                                                      const Properties& properties);

// The standard folder properties the host sets: each a folder of its own
// below `targetRoot` (which ends with '/'), named after the property without
// its "Folder" suffix ("ProgramFilesFolder" -> "<root>ProgramFiles/").
Properties standardFolders(const std::string& targetRoot);

}  // namespace installer_host
