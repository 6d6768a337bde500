#pragma once
// Placing a module's actions (a Module...Sequence table) into the package's sequence
// table: actions the package has already keep their place; the module's own actions
// take their Sequence number, or follow or precede their BaseAction.

#include "mergemod/module_identity.h"
#include "mergemod/table_schema.h"
#include "msidb/record.h"

#include <vector>

namespace mergemod {

// Rows for `target` (shaped like `targetSchema`) holding the module's actions that the
// package lacks. Raises MergeFailure for an action that cannot be placed.
std::vector<msidb::Record> placeActions(const TableSchema& moduleSchema, std::vector<msidb::Record>& moduleRows,
                                        const TableSchema& targetSchema, std::vector<msidb::Record>& targetRows,
                                        const ModuleIdentity& identity);

}  // namespace mergemod
