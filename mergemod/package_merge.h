#pragma once
// Merging one module's tables into a package. Everything is planned and checked first
// (compatibility, table shapes, conflicting rows, sequence placement, the target feature
// and folder); rows are written only when the whole plan holds, so a refused module
// leaves the package as it was.

#include "mergemod/module_identity.h"
#include "mergemod/table_schema.h"

#include <map>
#include <string>
#include <vector>

namespace msidb {
class Database;
}

namespace mergemod {

struct MergeRequest {
    std::string feature;      // receives the module's components; empty: none
    std::string redirectDir;  // replaces TARGETDIR as the module's root; empty: kept
};

// The module's File keys in its own Sequence order (ties keep the table's order).
std::vector<std::string> moduleFileOrder(msidb::Database& module, const std::map<std::string, TableSchema>& schemas);

// Merges `module` into `package`. Raises MergeFailure (or the database layer's
// exception) without having written anything when the module cannot go in.
void mergeModule(msidb::Database& package, msidb::Database& module, const ModuleIdentity& identity,
                 const MergeRequest& request);

}  // namespace mergemod
