#pragma once
// The one command-line text a Windows program receives, built from separate
// arguments so that the program's own splitting (splitCommandLine in
// process.h) gives them back unchanged.

#include <string>
#include <vector>

namespace platform::process {

// Arguments joined by one blank. One without blanks, tabs, line ends or
// quotes stays as it is; any other, the empty one included, is put in double
// quotes, each quote inside becomes \" and the backslashes before a quote or
// before the closing quote are doubled.
std::string joinCommandLine(const std::vector<std::string>& arguments);

}  // namespace platform::process
