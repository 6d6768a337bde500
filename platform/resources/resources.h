#pragma once
// The program's built-in resources. On Windows they are the resources of the
// program file (custom types by name, string tables). On Linux a resource is
// a section of the program file named ".rsrc.<type>.<id>", read from the file
// at run time, so it can be replaced with objcopy --update-section without
// compiling; texts that Windows keeps in string tables are compiled in there.

#include <optional>
#include <string>

namespace platform::resources {

// Full path of the running program file; empty when the system cannot tell.
std::string ownProgramPath();

std::string sectionName(const char* type, int id);

// The resource's bytes from `programFile`; nullopt when the file has none or
// cannot be read as a program file.
std::optional<std::string> readResource(const std::string& programFile, const char* type, int id);

// The same from the running program's own file.
std::optional<std::string> readOwnResource(const char* type, int id);

// Text `id` of the running program's string table; nullopt when it has none
// (always on Linux).
std::optional<std::string> loadOwnString(int id);

}  // namespace platform::resources
