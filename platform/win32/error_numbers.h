#pragma once
// Windows error numbers as the C runtime's errno values, which the platform's
// interfaces report on every OS.

namespace platform::win32 {

int errnoFromWin32(unsigned long error) noexcept;

}  // namespace platform::win32
