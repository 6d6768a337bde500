/*
 * Formats text into a fixed char buffer in a small printf-like language: literal characters, %%,
 * and conversions with flags - 0 #, width, precision, size prefixes h l w I64 and the types c C s
 * S d i u x X p. vformatText walks the format and parseConversion reads each spec. Helpers for
 * each type take their argument from a copied va_list and write through Sink, which drops
 * characters once the buffer is full, leaving room for the NUL. The result is NUL-terminated
 * whenever capacity is nonzero, and the returned count is of characters kept, not of those the
 * full output would need.
 */
#include "common/format.h"

#include <cstdint>

namespace logging {

namespace {

// Larger values cannot show in a bounded line anyway; the cap only keeps the
// parser's arithmetic from overflowing on absurd formats.
constexpr std::size_t kMaxFieldNumber = 1u << 20;

class Sink {
public:
    // m_limit keeps one byte back for the NUL; with capacity 0 nothing is written, not even the
    // terminator.
    Sink(char* buffer, std::size_t capacity) noexcept : m_buffer(buffer), m_limit(capacity > 0 ? capacity - 1 : 0) {}

    bool full() const noexcept { return m_length >= m_limit; }
    std::size_t length() const noexcept { return m_length; }

    void put(char c) noexcept {
        if (!full()) m_buffer[m_length++] = c;
    }
    void repeat(char c, std::size_t count) noexcept {
        for (std::size_t i = 0; i < count && !full(); ++i) put(c);
    }
    void terminate(std::size_t capacity) noexcept {
        // m_length never exceeds capacity-1, so the NUL always lands inside the buffer.
        if (capacity > 0) m_buffer[m_length] = '\0';
    }

private:
    char* m_buffer;
    std::size_t m_limit;
    std::size_t m_length = 0;
};

enum class Size { Default, Short, Long, Wide, Bits64 };

// hasPrecision separates an explicit '.0' from no precision; width and precision are already
// capped by parseNumber.
struct Conversion {
    bool leftAlign = false;
    bool zeroPad = false;
    bool hexPrefix = false;
    std::size_t width = 0;
    bool hasPrecision = false;
    std::size_t precision = 0;
    Size size = Size::Default;
};

std::size_t parseNumber(const char*& p) noexcept {
    std::size_t value = 0;
    while (*p >= '0' && *p <= '9') {
        // Clamping at every step keeps value*10 small: a width of 99999999 becomes 1048576 and
        // stays there.
        value = value * 10 + static_cast<std::size_t>(*p - '0');
        if (value > kMaxFieldNumber) value = kMaxFieldNumber;
        ++p;
    }
    return value;
}

// Everything between '%' and the type character.
Conversion parseConversion(const char*& p) noexcept {
    Conversion conv;
    // Flags may repeat and come in any order; the first other character ends them.
    for (;; ++p) {
        if (*p == '-')
            conv.leftAlign = true;
        else if (*p == '0')
            conv.zeroPad = true;
        else if (*p == '#')
            conv.hexPrefix = true;
        else
            break;
    }
    conv.width = parseNumber(p);
    if (*p == '.') {
        ++p;
        conv.hasPrecision = true;
        conv.precision = parseNumber(p);
    }
    if (*p == 'h') {
        conv.size = Size::Short;
        ++p;
    } else if (*p == 'l') {
        conv.size = Size::Long;
        ++p;
    } else if (*p == 'w') {
        conv.size = Size::Wide;
        ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        conv.size = Size::Bits64;
        p += 3;
    }
    // A character that is no size prefix stays in place and is taken as the type.
    return conv;
}

void padBefore(Sink& out, const Conversion& conv, std::size_t length) noexcept {
    if (!conv.leftAlign && conv.width > length) out.repeat(' ', conv.width - length);
}

void padAfter(Sink& out, const Conversion& conv, std::size_t length) noexcept {
    if (conv.leftAlign && conv.width > length) out.repeat(' ', conv.width - length);
}

void putInteger(Sink& out, const Conversion& conv, std::uint64_t magnitude, bool negative, unsigned base, bool upper,
                bool prefix, std::size_t minDigits) noexcept {
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    std::size_t count = 0;
    // The do-while gives at least one digit, so zero prints as '0'; 24 slots hold the 20 decimal
    // digits of a 64-bit value.
    do {
        digits[count++] = digitSet[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);

    std::size_t zeros = minDigits > count ? minDigits - count : 0;
    const std::size_t prefixLength = (negative ? 1 : 0) + (prefix ? 2 : 0);
    std::size_t length = prefixLength + zeros + count;
    // Zero padding goes between sign or prefix and digits and is ignored when left-aligned: '%06d'
    // of -42 gives length 3, then 3 zeros, '-00042'.
    if (conv.zeroPad && !conv.leftAlign && conv.width > length) {
        zeros += conv.width - length;
        length = conv.width;
    }

    padBefore(out, conv, length);
    if (negative) out.put('-');
    if (prefix) {
        out.put('0');
        out.put(upper ? 'X' : 'x');
    }
    out.repeat('0', zeros);
    while (count > 0) out.put(digits[--count]);
    padAfter(out, conv, length);
}

std::size_t minimumDigits(const Conversion& conv) noexcept {
    // Precision 0 still asks for one digit, so '%.0d' of 0 prints '0'.
    return conv.hasPrecision && conv.precision > 0 ? conv.precision : 1;
}

void putSigned(Sink& out, const Conversion& conv, std::va_list& args) noexcept {
    std::int64_t value;
    // With h the int argument is cut to 16 bits, so 70000 prints as 4464.
    if (conv.size == Size::Bits64)
        value = va_arg(args, std::int64_t);
    else if (conv.size == Size::Short)
        value = static_cast<std::int16_t>(va_arg(args, int));
    else
        value = va_arg(args, std::int32_t);
    // Negating in unsigned arithmetic keeps the most negative value exact.
    const bool negative = value < 0;
    // For INT64_MIN the magnitude 9223372036854775808 fits only in the unsigned type.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    putInteger(out, conv, magnitude, negative, 10, false, false, minimumDigits(conv));
}

std::uint64_t takeUnsigned(const Conversion& conv, std::va_list& args) noexcept {
    if (conv.size == Size::Bits64) return va_arg(args, std::uint64_t);
    // With h the value is cut to 16 bits, so 65537 prints as 1.
    if (conv.size == Size::Short) return static_cast<std::uint16_t>(va_arg(args, unsigned int));
    return va_arg(args, std::uint32_t);
}

// Code points above 0xFF have no single-byte form and print as '?'.
char narrowed(std::uint32_t code) noexcept { return code < 0x100 ? static_cast<char>(code) : '?'; }

void putChar(Sink& out, const Conversion& conv, bool wide, std::va_list& args) noexcept {
    // Both kinds of character arrive promoted to int.
    const int value = va_arg(args, int);
    const char c = wide ? narrowed(static_cast<std::uint32_t>(value)) : static_cast<char>(value);
    padBefore(out, conv, 1);
    out.put(c);
    padAfter(out, conv, 1);
}

template <typename CharT>
std::size_t boundedLength(const CharT* text, const Conversion& conv) noexcept {
    std::size_t length = 0;
    while ((!conv.hasPrecision || length < conv.precision) && text[length] != 0) ++length;
    return length;
}

void putString(Sink& out, const Conversion& conv, bool wide, std::va_list& args) noexcept {
    static const char kNull[] = "(null)";
    if (wide) {
        const wchar_t* text = va_arg(args, const wchar_t*);
        if (text != nullptr) {
            const std::size_t length = boundedLength(text, conv);
            padBefore(out, conv, length);
            for (std::size_t i = 0; i < length; ++i) out.put(narrowed(static_cast<std::uint32_t>(text[i])));
            padAfter(out, conv, length);
            return;
        }
    }
    // A null wide string reaches here without taking another argument and prints as '(null)'.
    const char* text = wide ? nullptr : va_arg(args, const char*);
    if (text == nullptr) text = kNull;
    const std::size_t length = boundedLength(text, conv);
    padBefore(out, conv, length);
    for (std::size_t i = 0; i < length; ++i) out.put(text[i]);
    padAfter(out, conv, length);
}

void putPointer(Sink& out, const Conversion& conv, std::va_list& args) noexcept {
    const void* pointer = va_arg(args, const void*);
    // Pointers print as uppercase hex, two digits per byte and no prefix: 16 digits where pointers
    // are 8 bytes.
    const std::size_t digits = 2 * sizeof(void*);
    const std::size_t minDigits = conv.hasPrecision && conv.precision > digits ? conv.precision : digits;
    putInteger(out, conv, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)), false, 16, true, false,
               minDigits);
}

}  // namespace

std::size_t vformatText(char* buffer, std::size_t capacity, const char* format, std::va_list args) noexcept {
    if (buffer == nullptr)  // nothing to write into; report nothing written
        return 0;
    Sink out(buffer, capacity);
    // A null format is treated as empty, giving an empty, terminated result.
    const char* p = format != nullptr ? format : "";

    // A copy, so the helpers can advance it through a reference on every ABI.
    std::va_list ap;
    va_copy(ap, args);
    // Once the buffer is full the rest of the format is skipped and its arguments are not taken.
    while (*p != '\0' && !out.full()) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.put(*p++);
            continue;
        }
        const Conversion conv = parseConversion(p);
        const char type = *p;
        // A format that ends inside a spec, as in 'abc%5', drops that spec and stops.
        if (type == '\0') break;
        ++p;
        switch (type) {
            case 'c':
                // Lowercase c and s are wide only with l or w; uppercase C and S are wide unless h
                // is given.
                putChar(out, conv, conv.size == Size::Long || conv.size == Size::Wide, ap);
                break;
            case 'C':
                putChar(out, conv, conv.size != Size::Short, ap);
                break;
            case 's':
                putString(out, conv, conv.size == Size::Long || conv.size == Size::Wide, ap);
                break;
            case 'S':
                putString(out, conv, conv.size != Size::Short, ap);
                break;
            case 'd':
            case 'i':
                putSigned(out, conv, ap);
                break;
            case 'u':
                putInteger(out, conv, takeUnsigned(conv, ap), false, 10, false, false, minimumDigits(conv));
                break;
            case 'x':
            case 'X':
                putInteger(out, conv, takeUnsigned(conv, ap), false, 16, type == 'X', conv.hexPrefix,
                           minimumDigits(conv));
                break;
            case 'p':
                putPointer(out, conv, ap);
                break;
            // An unknown type character is printed as itself and takes no argument.
            default:
                out.put(type);
                break;
        }
    }
    va_end(ap);
    out.terminate(capacity);
    // The count leaves out the NUL.
    return out.length();
}

// Same as vformatText, for a variable argument list given directly.
std::size_t formatText(char* buffer, std::size_t capacity, const char* format, ...) noexcept {
    std::va_list args;
    va_start(args, format);
    const std::size_t length = vformatText(buffer, capacity, format, args);
    va_end(args);
    return length;
}

}  // namespace logging
