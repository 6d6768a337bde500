/*
 * Converts byte text to UTF-16 units and back. toWide reads each lead byte for the sequence
 * length, checks every continuation byte, refuses overlong forms except C0 80, and splits code
 * points above U+FFFF into surrogate pairs. fromWide writes each unit on its own in one to three
 * bytes.
 */
#include "platform/text/utf16.h"

#include <stdexcept>

namespace platform::text {

namespace {

[[noreturn]] void refuse(std::string_view text) {
    // The whole input is quoted in the message, not just the bad sequence.
    throw std::invalid_argument("not UTF-8 text: '" + std::string(text) + "'");
}

void appendUnit(WideString& out, char32_t code) { out.push_back(static_cast<wchar_t>(code)); }

}  // namespace

WideString toWide(std::string_view text) {
    WideString out;
    // The output never has more units than the input has bytes, because a four-byte sequence
    // yields only two units.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            refuse(text);
        }
        if (i + length > text.size()) refuse(text);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) refuse(text);
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms are refused, except the Java VM's C0 80 for NUL.
        const bool overlong = (length == 2 && code < 0x80 && code != 0) || (length == 3 && code < 0x800) ||
                              (length == 4 && code < 0x10000);
        // A surrogate written in three bytes passes as one unit, so a modified UTF-8 pair becomes
        // the same pair again.
        if (overlong || code > 0x10FFFF) refuse(text);
        if (code >= 0x10000) {
            // Example: U+1F600 becomes 0xF600 here, then 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200
            // = 0xDE00.
            code -= 0x10000;
            appendUnit(out, 0xD800 + (code >> 10));
            appendUnit(out, 0xDC00 + (code & 0x3FF));
        } else {
            appendUnit(out, code);
        }
        i += length;
    }
    return out;
}

std::string fromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        // The mask keeps 16 bits where wchar_t is wider.
        const auto code = static_cast<char32_t>(unit) & 0xFFFF;
        if (code != 0 && code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

}  // namespace platform::text
