/*
 * Applies a registry export file to a KeyTree. applyExportText strips a byte order mark, decoding
 * UTF-16LE to UTF-8. It then checks the header line, joins lines continued by a trailing backslash
 * and hands each logical line to a Parser. The Parser keeps the key most recently opened by a
 * section line and adds, replaces or removes values in it. Every line it cannot use is recorded as
 * a problem with its line number and skipped, and the lines after it are still applied.
 */
#include "platform/registry/export_file.h"

#include <charconv>
#include <optional>

namespace platform::registry {
namespace {

constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";

// Encodes one code point in 1 to 4 bytes chosen by its range; U+00E9 becomes C3 A9 (0xC0 | 0xE9 >>
// 6, 0x80 | 0xE9 & 0x3F).
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16LE bytes as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16leToUtf8(std::string_view bytes) {
    std::string out;
    // An odd last byte is ignored.
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t first = unit(i);
        if (first >= 0xD800 && first <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            appendUtf8(out, 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(unit(i + 1)) - 0xDC00));
            ++i;
        } else if (first >= 0xD800 && first <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, first);
        }
    }
    return out;
}

// Strips blanks and tabs at both ends, and a carriage return only at the end, which removes the
// one a CRLF line leaves before its newline.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A quoted string at the start of `text`, with its \\ and \" escapes undone;
// `text` is left after the closing quote.
std::optional<std::string> takeQuoted(std::string_view& text) {
    if (text.empty() || text.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return out;
        }
        // A backslash takes the next character as it is, whatever it is; one at the very end is
        // kept. Without a closing quote, nullopt is returned and `text` is left unchanged.
        if (c == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<unsigned char>> parseHexBytes(std::string_view text) {
    std::vector<unsigned char> bytes;
    while (true) {
        text = trim(text);
        if (text.empty()) return bytes;
        const std::size_t comma = text.find(',');
        const std::string_view item = trim(text.substr(0, comma));
        unsigned value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value, 16);
        // Each item must be one or two hex digits. An empty item, as in "01,,02", fails, while a
        // trailing comma, as in "01,", simply ends the list.
        if (item.empty() || item.size() > 2 || error != std::errc() || end != item.data() + item.size()) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<unsigned char>(value));
        if (comma == std::string_view::npos) return bytes;
        text.remove_prefix(comma + 1);
    }
}

// Text stored as bytes in a hex(...) value: UTF-16LE in version 5 files, ANSI
// bytes in REGEDIT4 ones; trailing terminators dropped.
std::string bytesAsText(const std::vector<unsigned char>& bytes, bool wide) {
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Only trailing zeros are removed after decoding, so the zeros separating a multi-string's
    // strings stay: a, 0, b, 0, 0 becomes a, 0, b.
    std::string text = wide ? utf16leToUtf8(raw) : std::string(raw);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

class Parser {
public:
    Parser(KeyTree& tree, bool wide) : m_tree(tree), m_wide(wide) {}

    void line(std::size_t number, std::string_view text) {
        // Kept for problem messages; for a continued line it is the first physical line.
        m_number = number;
        text = trim(text);
        if (text.empty() || text.front() == ';') return;
        if (text.front() == '[') {
            section(text);
        } else {
            value(text);
        }
    }

    std::vector<std::string> problems;

private:
    void problem(const std::string& what) { problems.push_back("line " + std::to_string(m_number) + ": " + what); }

    void section(std::string_view text) {
        // Cleared first so that values after an unusable key line are reported instead of landing
        // in the previous key.
        m_current = nullptr;
        if (text.back() != ']') return problem("a key line must end with ']'");
        text = text.substr(1, text.size() - 2);
        const bool removal = !text.empty() && text.front() == '-';
        if (removal) text.remove_prefix(1);
        const std::size_t cut = text.find('\\');
        const auto hive = hiveFromName(text.substr(0, cut));
        if (!hive) return problem("unknown root key in [" + std::string(text) + "]");
        const std::string_view path = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        if (removal) {
            // m_current stays null after a removal, so values listed under a [-...] line are
            // reported as problems.
            m_tree.remove(*hive, path);
            return;
        }
        m_current = &m_tree.create(*hive, path);
        // A key not yet marked as defined by a file drops the values it held before, such as a
        // provider's. A later section for the same key adds to the file's own values.
        if (!m_current->definedByFile) {
            m_current->clearValues();
            m_current->definedByFile = true;
        }
    }

    void value(std::string_view text) {
        if (!m_current) return problem("a value outside a usable key");
        Value value;
        // '@' names the default value, whose name stays empty.
        if (text.front() == '@') {
            text.remove_prefix(1);
        } else {
            auto name = takeQuoted(text);
            if (!name) return problem("a value name must be quoted");
            value.name = std::move(*name);
        }
        text = trim(text);
        if (text.empty() || text.front() != '=') return problem("'=' expected after the value name");
        text = trim(text.substr(1));
        // "name"=- removes the value instead of setting it.
        if (text == "-") {
            m_current->removeValue(value.name);
            return;
        }
        if (!text.empty() && text.front() == '"') {
            auto data = takeQuoted(text);
            if (!data || !trim(text).empty()) return problem("malformed string value");
            value.type = static_cast<std::uint32_t>(ValueType::String);
            value.text = std::move(*data);
        } else if (text.starts_with("dword:")) {
            const std::string_view digits = text.substr(6);
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value.number, 16);
            // At most 8 hex digits, so the number fits in 32 bits; "dword:" with no digits is a
            // problem.
            if (digits.empty() || digits.size() > 8 || error != std::errc() || end != digits.data() + digits.size()) {
                return problem("malformed dword value");
            }
            value.type = static_cast<std::uint32_t>(ValueType::Dword);
        } else if (text.starts_with("hex")) {
            if (!hexValue(text.substr(3), value)) return problem("malformed hex value");
        } else {
            return problem("unknown value type");
        }
        m_current->setValue(std::move(value));
    }

    bool hexValue(std::string_view text, Value& value) {
        std::uint32_t type = static_cast<std::uint32_t>(ValueType::Binary);
        if (!text.empty() && text.front() == '(') {
            const std::size_t close = text.find(')');
            if (close == std::string_view::npos) return false;
            // The type in hex(...) is read as hex: hex(7) is type 7 and hex(b) is type 11; plain
            // hex: stays Binary.
            const auto [end, error] = std::from_chars(text.data() + 1, text.data() + close, type, 16);
            if (close == 1 || error != std::errc() || end != text.data() + close) return false;
            text.remove_prefix(close + 1);
        }
        if (text.empty() || text.front() != ':') return false;
        auto bytes = parseHexBytes(text.substr(1));
        if (!bytes) return false;
        value.type = type;
        const auto kind = static_cast<ValueType>(type);
        if (kind == ValueType::String || kind == ValueType::ExpandString || kind == ValueType::MultiString) {
            value.text = bytesAsText(*bytes, m_wide);
        } else if (kind == ValueType::Dword && bytes->size() == 4) {
            // Little-endian: 78,56,34,12 gives 0x12345678. A dword given with any other count of
            // bytes is kept as bytes.
            value.number = (*bytes)[0] | ((*bytes)[1] << 8) | ((*bytes)[2] << 16) | (std::uint32_t((*bytes)[3]) << 24);
        } else {
            value.bytes = std::move(*bytes);
        }
        return true;
    }

    KeyTree& m_tree;
    // True only for a version 5 header, whose hex string data is UTF-16LE.
    const bool m_wide;
    KeyNode* m_current = nullptr;
    std::size_t m_number = 0;
};

}  // namespace

std::vector<std::string> applyExportText(std::string_view contents, KeyTree& tree) {
    std::string text;
    // Only these two marks are recognised; any other content is taken as its bytes stand.
    if (contents.starts_with("\xFF\xFE")) {
        text = utf16leToUtf8(contents.substr(2));
    } else if (contents.starts_with("\xEF\xBB\xBF")) {
        text = std::string(contents.substr(3));
    } else {
        text = std::string(contents);
    }

    std::string_view rest = text;
    std::size_t number = 0;
    auto nextLine = [&]() -> std::optional<std::string_view> {
        if (rest.empty()) return std::nullopt;
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A final newline leaves `rest` empty, so it yields no extra empty line.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++number;
        return line;
    };

    std::optional<std::string_view> header;
    // Blank lines before the header are skipped; a missing or wrong header returns one problem and
    // leaves the tree untouched.
    while ((header = nextLine()) && trim(*header).empty()) {
    }
    if (!header || (trim(*header) != kHeader4 && trim(*header) != kHeader5)) {
        return {"not a registry export file: the first line must be \"" + std::string(kHeader4) + "\" or \"" +
                std::string(kHeader5) + "\""};
    }
    Parser parser(tree, trim(*header) == kHeader5);
    while (auto line = nextLine()) {
        const std::size_t first = number;
        std::string joined(trim(*line));
        // Long hex data continues on the next line after a trailing backslash.
        while (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            auto more = nextLine();
            // At the end of the file the backslash is dropped and the line is parsed as it stands.
            if (!more) break;
            joined += trim(*more);
        }
        parser.line(first, joined);
    }
    return std::move(parser.problems);
}

}  // namespace platform::registry
