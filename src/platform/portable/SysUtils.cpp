// String-to-integer conversion, Windows-1252 <-> UTF-8, and file names: the same on every
// platform.
#include "platform/SysUtils.h"

#include "platform/portable/Utf8.h"

#include <array>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tk {

namespace {

// Returns the value of one hexadecimal digit in either case, or -1 for any other character;
// TryStrToInt rejects the whole text on -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes 0x80-0x9F of Windows-1252. The five bytes the code page leaves undefined stand for the
// C1 control of the same number, so that every byte survives a round trip.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// Accepts leading spaces, then either a sign (decimal) or one of the prefixes '$', 'x', 'X', "0x",
// "0X" (hexadecimal), then digits up to the end; a trailing blank fails. A sign and a hex prefix
// cannot be combined: "-$10" fails because '$' is not a digit. On failure `value` is left
// untouched.
bool TryStrToInt(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    // Only the space counts as a leading blank, as in the profile values this reads.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    bool hex = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Text with no digits after the prefix, such as "", "   ", "-" or "$", is rejected here.
    if (i == text.size())
        return false;
    // Accumulates the magnitude; any digit past this bound is already out of range.
    constexpr std::int64_t bound = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        // After each step the magnitude is at most 2^32, so the next step (at most 2^32*16+15)
        // still fits in 64 bits; "4294967297" fails at its last digit.
        magnitude = magnitude * (hex ? 16 : 10) + digit;
        if (magnitude > bound)
            return false;
    }
    // The range check is signed, including for hex: "-2147483648" is accepted, "2147483648" is
    // refused, and "$FFFFFFFF" (4294967295) is refused rather than read as -1.
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

std::int32_t StrToInt(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' n'est pas une valeur entière correcte");
    return value;
}

// Any text TryStrToInt rejects, malformed or out of range, yields `fallback`.
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

// Bytes below 0x80 and from 0xA0 up keep their own value as a code point; only 0x80-0x9F go
// through kHigh1252. Characters can take two or three UTF-8 bytes, so the reserve is only a lower
// bound.
std::string AnsiToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (const char ch : cp1252) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80 && byte < 0xA0)
            AppendUtf8(out, kHigh1252[byte - 0x80]);
        else
            AppendUtf8(out, byte);
    }
    return out;
}

// Reverses AnsiToUtf8: code points that fit one byte outside 0x80-0x9F pass through; the rest are
// looked up in kHigh1252. Anything else, including the U+FFFD that NextCodePoint gives for
// malformed input, becomes '?'.
std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = NextCodePoint(utf8, pos);
        char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<char>(c);
        } else {
            for (std::size_t i = 0; i < kHigh1252.size(); ++i) {
                if (kHigh1252[i] == c) {
                    byte = static_cast<char>(0x80 + i);
                    break;
                }
            }
        }
        out += byte;
    }
    return out;
}

// Keeps everything up to and including the last delimiter; "dir/file.txt" with '/' gives "dir/",
// and a name with no delimiter gives an empty string.
std::string ExtractFilePath(const std::string& fileName, std::string_view delimiters) {
    const auto last = fileName.find_last_of(delimiters);
    return last == std::string::npos ? std::string() : fileName.substr(0, last + 1);
}

std::string ExtractFilePath(const std::string& fileName) {
    return ExtractFilePath(fileName, PathDelimiters);
}

} // namespace tk
