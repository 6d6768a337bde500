// The rows of one table of a package file, as a reader other than the database layer
// sees them: one line per row, the fields separated by tabs, a null field empty.
// On Linux msiinfo (msitools) exports them; on Windows the system's msi.dll reads them
// on a handle of its own.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> tableRows(const std::string& package, const std::string& table);

}  // namespace testsupport
