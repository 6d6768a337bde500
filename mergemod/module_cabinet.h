#pragma once
// The module's files: its cabinet stream "MergeModule.CABinet" read with the cabinet
// reader and, unless it already holds exactly the module's files in Sequence order under
// their File keys, written anew by our cabinet writer in that order.

#include <string>
#include <vector>

namespace msidb {
class Database;
}

namespace mergemod {

// Writes the cabinet at `cabinetPath`. Every key of `fileOrder` must be in the module's
// cabinet; its other entries are left out.
void repackModuleCabinet(msidb::Database& module, const std::vector<std::string>& fileOrder,
                         const std::string& cabinetPath);

}  // namespace mergemod
