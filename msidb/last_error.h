// The installer's extended information about the last failure, for logs: the
// exception's message stays what callers rely on, the detail goes beside it.
#pragma once

#include <optional>
#include <string>

namespace msidb {

// A sentence describing the last failed call, taken once; none when the
// installer kept nothing about it.
std::optional<std::string> takeLastErrorDetail();

}  // namespace msidb
