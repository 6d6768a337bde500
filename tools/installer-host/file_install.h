// Installing a package's files and folders into their resolved target folders.
#pragma once

#include "msidb/database.h"

#include <map>
#include <ostream>
#include <string>

namespace installer_host {

struct InstallCounts {
    std::size_t files = 0;
    std::size_t folders = 0;
};

// Every File row goes from its Media row's cabinet (a "#" stream of the
// package, or a file beside `packageSource`) into its component's folder
// under its long name; every CreateFolder folder is created. Cabinets are
// extracted into `workFolder`. Raises InstallError naming the file or
// cabinet that cannot be installed.
InstallCounts installFiles(msidb::Database& database, const std::map<std::string, std::string>& folders,
                           const std::string& packageSource, const std::string& workFolder, std::ostream& out);

}  // namespace installer_host
