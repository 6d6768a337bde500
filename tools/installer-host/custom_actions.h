// Running the custom actions of a package's InstallExecuteSequence.
#pragma once

#include "msidb/database.h"
#include "platform/msi/msi.h"

#include <ostream>
#include <string>

namespace installer_host {

// Whether the host runs an action under `condition`: an empty condition or
// "NOT Installed" (the product is never installed before this host runs).
bool conditionHolds(const std::string& condition);

// Runs, in sequence order, every custom action of type 1 (a library from the
// Binary table) whose condition holds: its library is extracted into
// `workFolder`, loaded, and its entry point called with `session`. Others
// are reported as skipped. Raises InstallError when a library cannot be
// extracted or loaded, lacks its entry point, or the action returns non-zero.
std::size_t runCustomActions(msidb::Database& database, MSIHANDLE session, const std::string& workFolder,
                             std::ostream& out);

}  // namespace installer_host
