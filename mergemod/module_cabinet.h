#pragma once
// The module's files: its cabinet stream "MergeModule.CABinet" read with the cabinet
// reader and written anew by our cabinet writer, each file named by its File key, in
// the order the merged package numbers them.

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
