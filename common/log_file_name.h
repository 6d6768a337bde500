#pragma once

#include <string>
#include <string_view>

namespace logging {

// The launcher logs to a file named after its own program file: the file
// name without its directory, up to the first '.', plus ".log"
// ("C:\\apps\\app.setup.exe" -> "app.log", "tool" -> "tool.log"). An empty or
// missing name gives "lumvane.log". Both '\\' and '/' separate directories.
std::string logFileNameForProgram(std::string_view programPath);

}  // namespace logging
