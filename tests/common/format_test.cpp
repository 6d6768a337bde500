/*
 * Checks logging::formatText and logging::vformatText, a wsprintf-style formatter that writes into
 * a caller's buffer of given capacity and returns the number of characters written, not counting
 * the terminator. The format helper runs vformatText into a 1024-byte buffer, and the CASE macro
 * pairs each format with its result and its expected text, so one table covers conversions, flags,
 * widths, precision, size prefixes, characters, strings and unknown conversions. Further tests
 * cover pointer output, cutting at the capacity, precision limiting how far a string is read, and
 * a null format.
 */
#include "common/format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Also checks that the returned length matches the terminated text in the buffer.
std::string format(const char* fmt, ...) {
    char buffer[1024];
    std::va_list args;
    va_start(args, fmt);
    const std::size_t length = logging::vformatText(buffer, sizeof buffer, fmt, args);
    va_end(args);
    EXPECT_EQ(length, std::strlen(buffer));
    return std::string(buffer, length);
}

struct FormatCase {
    const char* fmt;
    std::string actual;
    const char* expected;
};

// __VA_OPT__ drops the comma when a case has no arguments, so plain formats compile too.
#define CASE(expected, fmt, ...) \
    FormatCase { fmt, format(fmt __VA_OPT__(, ) __VA_ARGS__), expected }

TEST(FormatText, MatchesTheWsprintfLanguage) {
    const char* noText = nullptr;
    const wchar_t* noWide = nullptr;
    // Where the expected text differs from printf: a trailing percent is dropped, "%.0d" of 0
    // still gives "0", "%#x" of 0 gives "0x0", the zero flag is ignored for strings and with the
    // minus flag, %h keeps only the low 16 bits (0x12FFFF gives ffff), and characters with no
    // narrow form come out as '?'.
    const FormatCase cases[] = {
        CASE("plain text", "plain text"),
        CASE("100%", "100%%"),
        CASE("trailing ", "trailing %"),
        // signed and unsigned decimal
        CASE("42 -42 0", "%d %i %d", 42, -42, 0),
        CASE("-2147483648 2147483647", "%d %d", INT32_MIN, INT32_MAX),
        CASE("4294967295", "%u", UINT32_MAX),
        CASE("4294967254", "%u", -42),
        // widths, flags and precision on integers
        CASE("[   42][42   ][00042]", "[%5d][%-5d][%05d]", 42, 42, 42),
        CASE("[  -42][-42  ][-0042]", "[%5d][%-5d][%05d]", -42, -42, -42),
        CASE("[42   ]", "[%-05d]", 42),
        CASE("[00042][-00042][  007]", "[%.5d][%.5d][%5.3d]", 42, -42, 7),
        CASE("[0][0][0][12]", "[%.0d][%.d][%d][%.1d]", 0, 0, 0, 12),
        CASE("[12345]", "[%3d]", 12345),
        // hexadecimal
        CASE("ff FF ffffffff", "%x %X %x", 255, 255, -1),
        CASE("0xff 0XFF 0x0", "%#x %#X %#x", 255, 255, 0),
        CASE("[0x000000ff][  0xff][0xff  ]", "[%#010x][%#6x][%#-6x]", 255, 255, 255),
        CASE("[000a]", "[%.4x]", 10),
        // size prefixes
        CASE("-1 65535 ffff", "%hd %hu %hx", 0xFFFF, -1, 0x12FFFF),
        CASE("-7 4294967289 fffffff9", "%ld %lu %lx", std::int32_t{-7}, std::uint32_t{0xFFFFFFF9u},
             std::uint32_t{0xFFFFFFF9u}),
        CASE("-9223372036854775808 18446744073709551615", "%I64d %I64u", INT64_MIN, UINT64_MAX),
        CASE("123456789abcdef0 FFFFFFFFFFFFFFFF", "%I64x %I64X", std::uint64_t{0x123456789ABCDEF0u}, std::int64_t{-1}),
        CASE("5 tail", "%I64i %s", std::int64_t{5}, "tail"),
        // characters
        CASE("[A][  B][C  ]", "[%c][%3c][%-3c]", 'A', 'B', 'C'),
        CASE("[x][y][z][?]", "[%hc][%C][%lc][%C]", 'x', L'y', L'z', 0x263A),
        // strings
        CASE("[abc][  abc][abc  ][ab][][abc]", "[%s][%5s][%-5s][%.2s][%.0s][%.9s]", "abc", "abc", "abc", "abc", "abc",
             "abc"),
        CASE("[   ab]", "[%05.2s]", "abc"),
        CASE("(null) [(nu]", "%s [%.3s]", noText, noText),
        CASE("wide [wi] (null) narrow", "%S [%.2ls] %ws %hS", L"wide", L"wide", noWide, "narrow"),
        CASE("caf\xE9 ?", "%S %S", L"caf\u00E9", L"\u4E2D"),
        // unknown conversions and '*' are copied, consuming no argument
        CASE("k *d 7", "%k %*d %d", 7),
        CASE("f 3", "%5.2f %d", 3),
        CASE("I32d 1", "%I32d %d", 1),
    };
    // The format is printed with each failure so the failing table row can be found.
    for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected) << "format: \"" << c.fmt << '"';
}

TEST(FormatText, PointersArePaddedUpperCaseHex) {
    int object = 0;
    char expected[64];
    // Builds the expected text with the standard library: 2 * sizeof(void*) upper-case hex digits,
    // zero-filled, which is 16 digits with 8-byte pointers.
    std::snprintf(expected, sizeof expected, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&object)));
    EXPECT_EQ(format("%p", static_cast<void*>(&object)), expected);
    EXPECT_EQ(format("%p", static_cast<void*>(nullptr)), std::string(2 * sizeof(void*), '0'));
}

TEST(FormatText, OutputIsCutToTheCapacityAndTerminated) {
    std::vector<char> buffer(16, '#');
    // Capacity 11 leaves room for 10 characters and the terminator: "abcdefgh-12345" is cut to
    // "abcdefgh-1".
    const std::size_t length = logging::formatText(buffer.data(), 11, "%s-%d", "abcdefgh", 12345);
    EXPECT_EQ(length, 10u);
    EXPECT_STREQ(buffer.data(), "abcdefgh-1");
    for (std::size_t i = 11; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "written past the capacity at " << i;

    // Padding and zero fill are bounded too.
    std::fill(buffer.begin(), buffer.end(), '#');
    // A width of a million is cut to the capacity just like text, leaving 7 spaces before the
    // terminator.
    EXPECT_EQ(logging::formatText(buffer.data(), 8, "%1000000d", 1), 7u);
    EXPECT_STREQ(buffer.data(), "       ");
    // A width too large for any integer type still gives only 7 zeros and leaves byte 8 untouched.
    EXPECT_EQ(logging::formatText(buffer.data(), 8, "%0999999999999999999999x", 2), 7u);
    EXPECT_STREQ(buffer.data(), "0000000");
    EXPECT_EQ(buffer[8], '#');

    // Capacity 1 holds only the terminator.
    EXPECT_EQ(logging::formatText(buffer.data(), 1, "abc"), 0u);
    EXPECT_EQ(buffer[0], '\0');
    buffer[0] = '#';
    // Capacity 0 writes nothing, not even a terminator.
    EXPECT_EQ(logging::formatText(buffer.data(), 0, "abc"), 0u);
    EXPECT_EQ(buffer[0], '#');
}

TEST(FormatText, PrecisionBoundsHowFarAStringIsRead) {
    // No terminator: only the first three characters may be read.
    const char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(format("[%.3s]", unterminated), "[abc]");
}

TEST(FormatText, NullFormatGivesAnEmptyLine) {
    char buffer[8] = "garbage";
    EXPECT_EQ(logging::formatText(buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
