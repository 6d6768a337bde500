#pragma once
// The system's text for a Windows error number or HRESULT, for the Windows
// implementations of the platform facilities only.

#include <string>

namespace platform::win32 {

// Without the trailing line break; empty when the system has no text for `code`.
std::string systemMessage(unsigned long code);

}  // namespace platform::win32
