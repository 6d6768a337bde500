// What the dispatcher reads from the running installation and its package.
#pragma once

#include "msidb/database.h"
#include "platform/msi/msi.h"

#include <string>

namespace dispatcher {

// The full target path of the directory `folder` (a Directory table key) as
// the installer reports it, ending with a separator; empty when `folder` is
// no directory of the package, its path is not resolved yet, or the call fails.
std::string targetPath(MSIHANDLE install, const std::string& folder);

// Writes the data of the Binary row `name` into the file `path`, created or
// truncated; a missing row leaves the file empty. The name travels as a query
// parameter, so no name can change the query. Raises msidb::MsiException
// when the query fails or the file cannot be created.
void extractBinary(msidb::Database& database, const std::string& name, const std::string& path);

}  // namespace dispatcher
