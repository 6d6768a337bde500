// Conversions between the callers' modified UTF-8 and the standard UTF-8
// that libmsi stores, and the check that a text survives a database's code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace msi_standin {

// Modified (or standard) UTF-8 to standard UTF-8: surrogate pairs become
// four-byte sequences. Refuses (nullopt) malformed input, lone surrogates and
// the encoded NUL (C0 80), which a database string cannot hold.
std::optional<std::string> toStandardUtf8(std::string_view text);

// Standard UTF-8 to modified UTF-8: four-byte sequences become surrogate pairs,
// so the result can be handed to a Java VM as it is.
std::string toModifiedUtf8(std::string_view utf8);

// Whether every character of `utf8` can be stored under `codepage`.
// Code page 0 (neutral) is stored as Windows-1252 by libmsi; 65001 holds everything.
bool representableInCodepage(std::string_view utf8, int codepage);
// The first character of `utf8` that `codepage` cannot hold, as "U+XXXX"; empty when all fit.
std::string firstUnrepresentable(std::string_view utf8, int codepage);

}  // namespace msi_standin
