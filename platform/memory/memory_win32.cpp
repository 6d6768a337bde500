/*
 * Reports the machine's installed physical memory from GlobalMemoryStatusEx, or 0 when the query
 * fails.
 */
#include "platform/memory/memory.h"

#include <windows.h>

namespace platform::memory {

std::uint64_t totalPhysicalBytes() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx requires the structure's size to be set before the call.
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return 0;
    return status.ullTotalPhys;
}

}  // namespace platform::memory
