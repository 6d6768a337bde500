// The extended error information of the last call that failed, which
// MsiGetLastErrorRecord hands out once. Callers hold the API lock.
#pragma once

#include <string>
#include <vector>

namespace msi_standin {

// Field 1 is the installer's error number, the texts go into fields 2, 3, ...
void setLastError(int number, std::vector<std::string> texts);

}  // namespace msi_standin
