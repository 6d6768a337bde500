#pragma once

#include <cstdint>

namespace platform::memory {

// The machine's physical memory in bytes; 0 when the system cannot tell.
std::uint64_t totalPhysicalBytes();

}  // namespace platform::memory
