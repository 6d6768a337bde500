#include "platform/text/utf16.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using platform::text::fromWide;
using platform::text::toWide;

struct RoundTrip {
    const char* name;
    std::string bytes;     // as a caller holds it
    std::wstring units;    // UTF-16
    std::string backAgain; // modified UTF-8
};

TEST(Utf16Test, ConvertsEveryFormCallersHold) {
    const RoundTrip cases[] = {
        {"ascii", "Program Files\\app", L"Program Files\\app", "Program Files\\app"},
        {"two bytes", "\xC3\x9F\xC3\xA9", L"\u00DF\u00E9", "\xC3\x9F\xC3\xA9"},
        {"three bytes", "\xD0\x96\xE2\x82\xAC", L"\u0416\u20AC", "\xD0\x96\xE2\x82\xAC"},
        {"java nul", std::string("a\xC0\x80z"), std::wstring(L"a\0z", 3), std::string("a\xC0\x80z")},
        // U+1F600 as standard UTF-8 and as the Java VM's surrogate pair: both give the pair,
        // which goes back as the VM's form.
        {"four bytes", "\xF0\x9F\x98\x80", L"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80"},
        {"surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", L"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80"},
        {"empty", "", L"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring wide = toWide(c.bytes);
        ASSERT_EQ(wide.size(), c.units.size());
        for (std::size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(wide[i] & 0xFFFF, c.units[i] & 0xFFFF) << i;
        EXPECT_EQ(fromWide(wide), c.backAgain);
    }
}

TEST(Utf16Test, RefusesBytesThatAreNotUtf8) {
    const std::string bad[] = {
        "\x80",              // stray continuation byte
        "ab\xC3",            // cut sequence
        "\xE2\x82",          // cut three-byte sequence
        "\xC1\xBF",          // overlong form of '\x7F'
        "\xE0\x80\xAF",      // overlong '/'
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xFF",
        "caf\xE9",  // Latin-1, as an ANSI caller would hand it
    };
    for (const auto& text : bad) EXPECT_THROW(toWide(text), std::invalid_argument) << text;
}

}  // namespace
