#include "launcher/program_location.h"

namespace launcher {

ProgramLocation locateProgram(const std::string& programPath) {
    const std::size_t separator = programPath.find_last_of("\\/");
    if (separator == std::string::npos) return {std::string(), programPath};
    return {programPath.substr(0, separator + 1), programPath.substr(separator + 1)};
}

std::string additionalIniPath(const std::string& programPath, const std::string& programDirectory) {
    if (programPath.empty()) return programDirectory + "lumvane.lvs";
    const ProgramLocation location = locateProgram(programPath);
    // Cut in the file name, not the whole path: a dotted folder name must not
    // send the lookup outside the program's folder.
    return location.directory + location.fileName.substr(0, location.fileName.find('.')) + ".lvs";
}

}  // namespace launcher
