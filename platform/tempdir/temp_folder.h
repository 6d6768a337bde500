// The folder for temporary files.
#pragma once

#include "platform/files/file_system.h"

#include <string>
#include <string_view>

namespace platform {

// The path separator of the platform's file names.
inline constexpr char kPathSeparator = files::kPathSeparator;

// The temporary folder as Windows' GetTempPathA gives it: always ending with
// the path separator. TMPDIR when it is set and not empty, else "/tmp/".
// Whether the folder exists is not checked.
std::string tempPath();

// Creates a new folder, readable only by this user, below tempPath() whose
// name starts with `prefix`; returns its path ending with the separator.
// Raises std::system_error when it cannot be created.
std::string createPrivateFolder(std::string_view prefix);

}  // namespace platform
