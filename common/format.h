#pragma once

#include <cstdarg>
#include <cstddef>

namespace logging {

// A bounded formatter for log lines. Its language is the one Windows programs
// know from wsprintf, not C's printf: callers written against that language
// keep their meaning on every platform.
//
//   %[flags][width][.precision][size]type
//
//   flags      '-' left-align in the field; '0' pad numbers with zeros to the
//              width (ignored with '-'; strings and characters always pad
//              with blanks); '#' prefix %x with "0x" and %X with "0X" (also
//              for the value 0).
//   width      minimum field width in characters; never truncates.
//   precision  integers: minimum number of digits, the sign not counted;
//              ".0", "." and no precision all mean 1 (so 0 prints "0").
//              strings: maximum number of characters taken (".0" takes none);
//              the string is not read beyond that many characters.
//   size       'h' short (integers) or narrow (c, s, C, S);
//              'l' 32 bits (integers: Windows LONG/DWORD, pass std::int32_t
//              or std::uint32_t) or wide (c, s); 'w' wide (c, s);
//              "I64" 64 bits (d, i, u, x, X; pass std::int64_t/std::uint64_t).
//   type       c char, C wide char, d i signed decimal, u unsigned decimal,
//              x X hexadecimal, s string, S wide string, p pointer (upper
//              case hex, two digits per byte of a pointer), %% a '%'.
//              Integers without a size are 32 bits: %x of -1 is "ffffffff".
//              A null string prints "(null)". Wide characters become bytes:
//              codes below 256 unchanged, others '?'.
//
// There is no floating point and no '*' width: a '*' or any other unknown
// type character is copied to the output as it stands, its flags, width and
// size dropped, and no argument is consumed. A '%' that ends the format
// prints nothing, and "ll" is not a size (use "I64").
//
// Output is cut to capacity - 1 characters and always terminated (when
// capacity > 0). Returns the number of characters written, terminator not
// counted. A null format gives an empty result.
std::size_t vformatText(char* buffer, std::size_t capacity, const char* format, std::va_list args) noexcept;
std::size_t formatText(char* buffer, std::size_t capacity, const char* format, ...) noexcept;

}  // namespace logging
