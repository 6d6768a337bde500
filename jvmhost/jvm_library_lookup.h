// Where the Java VM library is: the registry's description of the installed
// Java runtime.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace jvmhost {

// Paths and registry texts are held in buffers of this many bytes (the
// terminator included), as the Windows side does.
inline constexpr std::size_t kPathCapacity = 260;

// HKEY_LOCAL_MACHINE\Software\JavaSoft\Java Runtime Environment: the subkey
// named by "CurrentVersion" (else "1.3"), falling back to "1.3" and then
// "1.2"; its "RuntimeLib". nullopt when the key, every candidate subkey or
// the value is missing, or a text does not fit kPathCapacity.
std::optional<std::string> findJvmLibrary();

// The same into a caller's buffer; false (buffer untouched) when not found
// or when the path does not fit `capacity`.
bool findJvmLibrary(char* buffer, std::size_t capacity);

}  // namespace jvmhost
