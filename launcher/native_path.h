#pragma once

#include <filesystem>
#include <string>

namespace launcher {

// Our path texts (UTF-8, or the Java VM's modified UTF-8) as the standard
// library's paths. Where the library keeps paths in UTF-16 (Windows), a narrow
// text would be read in the system's code page, so it is converted here.
std::filesystem::path nativePath(const std::string& text);

}  // namespace launcher
