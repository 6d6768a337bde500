#pragma once
// Who a module is (ModuleSignature) and whether the package lets it in: the modules it
// needs (ModuleDependency) are merged, none it excludes or that exclude it
// (ModuleExclusion) is, and it is not merged already.

#include "mergemod/table_schema.h"

#include <map>
#include <string>

namespace msidb {
class Database;
}

namespace mergemod {

struct ModuleIdentity {
    std::string id;
    int language = 0;
    std::string version;

    // "id (language 1033, version 1.0)"
    std::string describe() const;
};

// The module's one ModuleSignature row; a file without one is not a merge module.
ModuleIdentity readIdentity(msidb::Database& module, const std::map<std::string, TableSchema>& schemas,
                            const std::string& modulePath);

// Checks the module against the modules already merged into the package; raises a
// MergeFailure naming the module and the rule it breaks.
void checkCompatibility(const ModuleIdentity& module, msidb::Database& moduleDb,
                        const std::map<std::string, TableSchema>& moduleSchemas, msidb::Database& package,
                        const std::map<std::string, TableSchema>& packageSchemas);

// Compares dotted version texts numerically part by part ("1.10" > "1.9"); missing parts
// count as 0.
int compareVersions(const std::string& a, const std::string& b);

}  // namespace mergemod
