/*
 * Derives a log file name from a program path: the last path component, cut at its first dot, plus
 * ".log".
 */
#include "common/log_file_name.h"

namespace logging {

std::string logFileNameForProgram(std::string_view programPath) {
    const std::size_t separator = programPath.find_last_of("\\/");
    std::string_view name = separator == std::string_view::npos ? programPath : programPath.substr(separator + 1);
    if (name.empty()) return "lumvane.log";
    // A leading dot, as in ".hidden", leaves an empty stem and gives ".log".
    name = name.substr(0, name.find('.'));
    return std::string(name) + ".log";
}

}  // namespace logging
