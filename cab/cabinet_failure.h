#pragma once
// The one way the cabinet writer's parts report a failure, and the numbers they use
// that the file interface leaves unnamed.

#include "cab/cabinet_parameters.h"
#include "platform/fileio/file_io.h"

namespace cab {

// errno-style numbers of the writer's reports: the file interface's, and one more.
namespace error_number {
using namespace platform::fileio::error_number;
inline constexpr int None = 0;
inline constexpr int IoError = 5;  // data ended early or could not be read back whole
}  // namespace error_number

// Origins of FileIo::seek.
namespace seek_from {
inline constexpr int Start = 0;
inline constexpr int Current = 1;
inline constexpr int End = 2;
}  // namespace seek_from

// Fills `error` and returns false, so that a failing path reads `return fail(...)`.
inline bool fail(CabinetError& error, ErrorCode code, int errnoValue) {
    error = CabinetError{static_cast<int>(code), errnoValue, true};
    return false;
}

}  // namespace cab
