// Path composition for the files the builder reads and writes.
#pragma once

#include "platform/files/file_system.h"

#include <string>

namespace quenlo {

inline constexpr char kPathSeparator = platform::files::kPathSeparator;

// `folder`, a separator unless it already ends with one, then `name`.
std::string joinPath(const std::string& folder, const std::string& name);

// A file of the Templates folder beneath `baseDir`, which is taken as it stands
// (a trailing separator is not dropped).
std::string templateFilePath(const std::string& baseDir, const std::string& name);

// The template package that every build starts from.
inline std::string templatePackagePath(const std::string& baseDir) {
    return templateFilePath(baseDir, "EmptyInstaller.msi");
}

// Creates the directory `path` with all missing parents. Components that
// cannot be created by a program (a root, a drive, the server and share of a
// UNC path) are never attempted. True when `path` could be created in the end.
bool createDirectoryWithParents(const std::string& path);

bool isDirectory(const std::string& path);

}  // namespace quenlo
