#pragma once
// Text between our callers and the wide functions of Windows. Callers hold
// byte text: the Java VM's modified UTF-8 (NUL as C0 80, a supplementary
// character as two three-byte surrogates) or standard UTF-8 (four-byte
// sequences). Windows' ANSI functions would read those bytes in the system's
// code page, so every text crosses as UTF-16.

#include <string>
#include <string_view>

namespace platform::text {

// UTF-16 units as wchar_t (16 bits on Windows; elsewhere the units still fit).
using WideString = std::wstring;

// Modified or standard UTF-8 to UTF-16. Throws std::invalid_argument on bytes
// that are not UTF-8 (a stray continuation byte, a cut sequence, an overlong
// form other than C0 80).
WideString toWide(std::string_view text);

// UTF-16 to modified UTF-8: each unit on its own, so a lone surrogate survives
// and the result goes back to a Java VM unchanged.
std::string fromWide(std::wstring_view text);

}  // namespace platform::text
