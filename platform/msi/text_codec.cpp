/*
 * Converts between modified UTF-8 (NUL as C0 80, characters above U+FFFF as two 3-byte surrogate
 * halves) and standard UTF-8, and checks whether text fits a Windows code page. decodeOne and
 * appendUtf8 handle one code point in each direction. toStandardUtf8 rejects malformed input,
 * while toModifiedUtf8 passes stray bytes through. firstUnrepresentable calls
 * representableInCodepage on one character at a time to name the first character that fails.
 */
#include "platform/msi/text_codec.h"

#include <cstdio>

#include <glib.h>

#include <cstdint>

namespace msi_standin {
namespace {

// Decodes one sequence at `pos` (1 to 3 bytes, as modified UTF-8 produces, or a
// standard 4-byte one). Returns the code point or -1 when malformed.
long decodeOne(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    auto continuation = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    if (lead < 0x80) {
        pos += 1;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        if (!continuation(pos + 1)) return -1;
        const long cp = ((lead & 0x1FL) << 6) | (byte(pos + 1) & 0x3F);
        // C0 80 is modified UTF-8's NUL; other overlong forms are malformed.
        if (cp < 0x80 && !(lead == 0xC0 && byte(pos + 1) == 0x80)) return -1;
        pos += 2;
        return cp;
    }
    if ((lead & 0xF0) == 0xE0) {
        if (!continuation(pos + 1) || !continuation(pos + 2)) return -1;
        const long cp = ((lead & 0x0FL) << 12) | ((byte(pos + 1) & 0x3FL) << 6) | (byte(pos + 2) & 0x3F);
        // Overlong 3-byte forms are refused; surrogate halves D800..DFFF pass, because modified
        // UTF-8 encodes each half this way.
        if (cp < 0x800) return -1;
        pos += 3;
        return cp;
    }
    if ((lead & 0xF8) == 0xF0) {
        if (!continuation(pos + 1) || !continuation(pos + 2) || !continuation(pos + 3)) return -1;
        const long cp = ((lead & 0x07L) << 18) | ((byte(pos + 1) & 0x3FL) << 12) | ((byte(pos + 2) & 0x3FL) << 6) |
                        (byte(pos + 3) & 0x3F);
        if (cp < 0x10000 || cp > 0x10FFFF) return -1;
        pos += 4;
        return cp;
    }
    return -1;
}

// Picks 1 to 4 bytes by range; given a surrogate half, it writes a 3-byte sequence.
void appendUtf8(std::string& out, long cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isHighSurrogate(long cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool isLowSurrogate(long cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

}  // namespace

std::optional<std::string> toStandardUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        long cp = decodeOne(text, pos);
        // Code point 0 also comes from C0 80, so text holding NUL has no standard form here.
        if (cp <= 0) return std::nullopt;  // malformed, or an encoded NUL
        if (isLowSurrogate(cp)) return std::nullopt;
        if (isHighSurrogate(cp)) {
            if (pos >= text.size()) return std::nullopt;
            const long low = decodeOne(text, pos);
            if (!isLowSurrogate(low)) return std::nullopt;
            // Example: ED A0 BD and ED B8 80 decode to D83D and DE00, giving 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600, which is written as four bytes.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string toModifiedUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const long cp = decodeOne(utf8, pos);
        if (cp < 0) {  // libmsi hands back what it stored; keep stray bytes as they are
            out.push_back(utf8[start]);
            pos = start + 1;
        } else if (cp >= 0x10000) {
            // Example: 0x1F600 gives v = 0xF600, so the halves are 0xD800 + 0x3D and 0xDC00 +
            // 0x200.
            const long v = cp - 0x10000;
            appendUtf8(out, 0xD800 + (v >> 10));
            appendUtf8(out, 0xDC00 + (v & 0x3FF));
        } else {
            // Sequences below U+10000 are copied as the input bytes.
            out.append(utf8.substr(start, pos - start));
        }
    }
    return out;
}

// ASCII-only text fits without conversion, and code page 65001 accepts any text. Otherwise the
// text must convert with g_convert to "WINDOWS-<n>", where code page 0 is taken as 1252. A charset
// that g_convert cannot open also gives false.
bool representableInCodepage(std::string_view utf8, int codepage) {
    if (codepage == 65001) return true;
    bool ascii = true;
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return true;
    const std::string charset = "WINDOWS-" + std::to_string(codepage == 0 ? 1252 : codepage);
    GError* error = nullptr;
    gsize written = 0;
    gchar* converted =
        g_convert(utf8.data(), static_cast<gssize>(utf8.size()), charset.c_str(), "UTF-8", nullptr, &written, &error);
    const bool ok = converted != nullptr;
    g_free(converted);
    if (error) g_error_free(error);
    return ok;
}

std::string firstUnrepresentable(std::string_view utf8, int codepage) {
    // One character at a time: only a refused text comes here, to say which character it was.
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // The length comes from the lead byte alone.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view character = utf8.substr(at, length);
        if (!representableInCodepage(character, codepage)) {
            gunichar point = g_utf8_get_char_validated(character.data(), static_cast<gssize>(character.size()));
            char text[16];
            // Formats at least four hex digits, so U+00E9 keeps its leading zeros.
            std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(point));
            return text;
        }
        at += length;
    }
    // Empty when every character fits.
    return {};
}

}  // namespace msi_standin
