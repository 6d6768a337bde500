#pragma once
// Windows error numbers as the C runtime's errno values, which the platform's
// file interfaces report on every OS.

namespace platform::files {

int errnoFromWin32(unsigned long error) noexcept;

}  // namespace platform::files
