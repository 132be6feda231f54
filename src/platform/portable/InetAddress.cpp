// IP addresses as the socket component reads, writes and orders them; the same on every
// backend, so a literal never needs the resolver.
#include "platform/Sockets.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace tk {

namespace {

bool ParseDottedIPv4(const std::string& text, std::array<std::uint8_t, 4>& bytes) {
    std::size_t pos = 0;
    for (std::size_t part = 0; part < bytes.size(); ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || value > 255)
            return false;
        bytes[part] = static_cast<std::uint8_t>(value);
    }
    return pos == text.size();
}

// Groups of one to four hex digits between colons, one "::" at most standing for the zero
// groups left out, and a dotted IPv4 address as the last 32 bits if wanted.
bool ParseIPv6(const std::string& text, std::array<std::uint8_t, 16>& bytes) {
    // head holds the groups before "::" and tail those after it; gap records whether "::" has been
    // seen.
    std::array<std::uint16_t, 8> head{}, tail{};
    std::size_t heads = 0, tails = 0;
    bool gap = false;
    std::size_t pos = 0;
    if (text.compare(0, 2, "::") == 0) {
        gap = true;
        pos = 2;
    }
    while (pos < text.size()) {
        auto& groups = gap ? tail : head;
        auto& count = gap ? tails : heads;
        // Checked before each write so the eight-slot arrays never overflow. A dotted tail writes
        // two groups, hence its own limit of six.
        if (heads + tails >= 8)
            return false;
        // An IPv4 tail takes the last two groups.
        const std::size_t end = text.find(':', pos);
        // With no further colon, part is the whole rest of the text.
        const std::string part = text.substr(pos, end == std::string::npos ? end : end - pos);
        if (end == std::string::npos && part.find('.') != std::string::npos) {
            std::array<std::uint8_t, 4> v4{};
            if (heads + tails > 6 || !ParseDottedIPv4(part, v4))
                return false;
            groups[count++] = static_cast<std::uint16_t>(v4[0] << 8 | v4[1]);
            groups[count++] = static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
            pos = text.size();
            break;
        }
        // An empty part comes from a single leading colon or from ":::", so ":1::" and "1:::2"
        // both fail.
        if (part.empty() || part.size() > 4)
            return false;
        unsigned value = 0;
        const char* last = part.data() + part.size();
        // The end pointer must reach the end of part, which rejects any non-hex character. Four
        // digits at most keep the value within 0xFFFF.
        if (std::from_chars(part.data(), last, value, 16).ptr != last)
            return false;
        groups[count++] = static_cast<std::uint16_t>(value);
        if (end == std::string::npos) {
            pos = text.size();
            break;
        }
        pos = end + 1;
        // A colon right after the separator opens the gap; a second "::" fails.
        if (pos < text.size() && text[pos] == ':') {
            if (gap)
                return false;
            gap = true;
            ++pos;
        } else if (pos == text.size()) {
            return false; // a lone trailing colon
        }
    }
    // With a gap, at least one group must be left out, so at most seven are written; without one,
    // exactly eight are needed. "1:2:3:4:5:6:7::8" therefore fails.
    if (gap ? heads + tails > 7 : heads != 8)
        return false;
    std::array<std::uint16_t, 8> all{};
    std::copy_n(head.begin(), heads, all.begin());
    // tail is right-aligned and the gap between stays zero: "1::2" gives 1,0,0,0,0,0,0,2.
    std::copy_n(tail.begin(), tails, all.end() - static_cast<std::ptrdiff_t>(tails));
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Each group is stored high byte first.
        bytes[2 * i] = static_cast<std::uint8_t>(all[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(all[i] & 0xFF);
    }
    return true;
}

// Lowercase with no leading zeros; zero gives "0".
std::string Hex(unsigned value) {
    const char* const digits = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

} // namespace

// IPv4 is tried first, and IPv6 only for text with a colon. On failure address is not written.
bool ParseAddressLiteral(const std::string& text, TInetAddress& address) {
    TInetAddress parsed;
    std::array<std::uint8_t, 4> v4{};
    if (ParseDottedIPv4(text, v4)) {
        parsed.Family = TAddressFamily::IPv4;
        std::copy(v4.begin(), v4.end(), parsed.Bytes.begin());
    } else if (text.find(':') != std::string::npos && ParseIPv6(text, parsed.Bytes)) {
        parsed.Family = TAddressFamily::IPv6;
    } else {
        return false;
    }
    address = parsed;
    return true;
}

std::string AddressText(const TInetAddress& address) {
    if (address.Family == TAddressFamily::IPv4) {
        std::string text;
        for (std::size_t i = 0; i < 4; ++i)
            text += (i > 0 ? "." : "") + std::to_string(address.Bytes[i]);
        return text;
    }
    if (address.Family != TAddressFamily::IPv6)
        return "";
    std::array<unsigned, 8> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] = static_cast<unsigned>(address.Bytes[2 * i] << 8 | address.Bytes[2 * i + 1]);
    // The longest run of two or more zero groups, the first of equals, becomes "::".
    std::size_t bestAt = groups.size(), bestLength = 1;
    // bestLength starts at 1, so a single zero group is never shortened. For 1:0:0:2:0:0:3:4, the
    // strict comparison keeps the first run, giving "1::2:0:0:3:4".
    for (std::size_t i = 0; i < groups.size();) {
        std::size_t j = i;
        while (j < groups.size() && groups[j] == 0)
            ++j;
        if (j - i > bestLength) {
            bestAt = i;
            bestLength = j - i;
        }
        // Skips a whole run of zeros at once, or steps one past a nonzero group.
        i = j == i ? i + 1 : j;
    }
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // A run at the start gives "::1" for 0,0,0,0,0,0,0,1, and an all-zero address gives "::".
        if (i == bestAt) {
            text += "::";
            i += bestLength - 1;
            continue;
        }
        // No separator follows "::", because the text already ends in a colon.
        if (!text.empty() && text.back() != ':')
            text += ':';
        text += Hex(groups[i]);
    }
    return text;
}

// An address with no family counts as unspecified. Otherwise only the bytes of its family are
// checked, 4 or 16.
bool IsUnspecified(const TInetAddress& address) {
    if (address.Family == TAddressFamily::None)
        return true;
    const std::size_t size = address.Family == TAddressFamily::IPv4 ? 4 : 16;
    return std::all_of(address.Bytes.begin(), address.Bytes.begin() + size,
                       [](std::uint8_t b) { return b == 0; });
}

// Unspecified addresses and repeats are dropped. The first address's family fills one list and any
// other family the second, and the two alternate: v6a, v6b, v4a gives v6a, v4a, v6b.
std::vector<TInetAddress> InterleaveFamilies(const std::vector<TInetAddress>& addresses) {
    std::vector<TInetAddress> first, second;
    for (const auto& a : addresses) {
        if (IsUnspecified(a) || std::find(first.begin(), first.end(), a) != first.end() ||
            std::find(second.begin(), second.end(), a) != second.end())
            continue;
        (first.empty() || a.Family == first.front().Family ? first : second).push_back(a);
    }
    std::vector<TInetAddress> ordered;
    for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < first.size())
            ordered.push_back(first[i]);
        if (i < second.size())
            ordered.push_back(second[i]);
    }
    return ordered;
}

} // namespace tk
