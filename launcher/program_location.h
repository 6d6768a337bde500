#pragma once

#include <string>

namespace launcher {

struct ProgramLocation {
    std::string directory;  // with its trailing separator; its case kept
    std::string fileName;
};

// Splits the program's full path at its last '\\' or '/'.
ProgramLocation locateProgram(const std::string& programPath);

// The additional settings file: the program's file name cut at its first
// "." (or whole, when it has none) plus ".lvs", in the program's directory.
// Without a program path: the directory plus "lumvane.lvs".
std::string additionalIniPath(const std::string& programPath, const std::string& programDirectory);

}  // namespace launcher
