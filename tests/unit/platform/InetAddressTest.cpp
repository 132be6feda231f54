// Addresses as the socket component reads and orders them: literals that need no lookup, their
// text, and the order a name's addresses are tried in.
#include "platform/Sockets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case says whether ParseAddressLiteral should accept the text and, if it does, what
// AddressText writes back.
struct LiteralCase {
    const char* name;
    const char* text;
    bool literal;
    const char* written; // AddressText of what was read
};
void PrintTo(const LiteralCase& c, std::ostream* os) {
    *os << c.name;
}

// On output, IPv6 is lowercased and leading zeros are dropped. The longest run of zero groups
// becomes "::": in 1:0:0:2:0:0:0:3 the run of three wins over the run of two. An IPv4 tail is
// written back as hex groups. Brackets, zone suffixes and host names are refused, as are IPv4
// forms with out-of-range or four-digit parts.
const LiteralCase literalCases[] = {
    {"DottedIPv4", "192.0.2.7", true, "192.0.2.7"},
    {"ZeroIPv4", "0.0.0.0", true, "0.0.0.0"},
    {"IPv4PartOver255", "192.0.2.256", false, ""},
    {"IPv4ThreeParts", "192.0.2", false, ""},
    {"IPv4FourDigits", "0192.0.2.1", false, ""},
    {"IPv6Loopback", "::1", true, "::1"},
    {"IPv6Unspecified", "::", true, "::"},
    {"IPv6Full", "2001:0db8:0000:0000:0000:0000:0000:0005", true, "2001:db8::5"},
    {"IPv6LongestZeroRunShortened", "1:0:0:2:0:0:0:3", true, "1:0:0:2::3"},
    {"IPv6UpperCase", "2001:DB8::A", true, "2001:db8::a"},
    {"IPv6WithIPv4Tail", "::ffff:192.0.2.1", true, "::ffff:c000:201"},
    {"IPv6TrailingGap", "fe80::", true, "fe80::"},
    {"IPv6TwoGaps", "1::2::3", false, ""},
    {"IPv6NineGroups", "1:2:3:4:5:6:7:8:9", false, ""},
    {"IPv6SevenGroupsNoGap", "1:2:3:4:5:6:7", false, ""},
    {"IPv6LoneColonAtEnd", "1:2:3:4:5:6:7:", false, ""},
    {"IPv6GroupOfFiveDigits", "12345::1", false, ""},
    {"IPv6InBrackets", "[::1]", false, ""},
    {"IPv6WithZone", "fe80::1%eth0", false, ""},
    {"HostName", "time.nist.gov", false, ""},
    {"Empty", "", false, ""},
};

class Literal : public testing::TestWithParam<LiteralCase> {};

TEST_P(Literal, ReadAndWritten) {
    const LiteralCase& c = GetParam();
    tk::TInetAddress address;
    // Nothing is expected of the address after a refusal, so it is only written back when the text
    // was accepted.
    EXPECT_EQ(tk::ParseAddressLiteral(c.text, address), c.literal);
    EXPECT_EQ(c.literal ? tk::AddressText(address) : std::string(), c.written);
}

INSTANTIATE_TEST_SUITE_P(Table, Literal, testing::ValuesIn(literalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A text that fails to parse records a failure, but its default-constructed address is still
// appended.
std::vector<tk::TInetAddress> Addresses(const std::vector<std::string>& texts) {
    std::vector<tk::TInetAddress> addresses;
    for (const auto& text : texts) {
        tk::TInetAddress a;
        EXPECT_TRUE(tk::ParseAddressLiteral(text, a)) << text;
        addresses.push_back(a);
    }
    return addresses;
}

std::vector<std::string> Texts(const std::vector<tk::TInetAddress>& addresses) {
    std::vector<std::string> texts;
    for (const auto& a : addresses)
        texts.push_back(tk::AddressText(a));
    return texts;
}

struct OrderCase {
    const char* name;
    std::vector<std::string> resolved;
    std::vector<std::string> tried;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

// The first address's family leads, and the two families then alternate, each keeping its resolved
// order. Once one family runs out, the other's remaining addresses follow. Unspecified addresses
// and repeats are removed before ordering, so ::1 becomes the first address.
const OrderCase orderCases[] = {
    {"IPv6FirstThenAlternating",
     {"2001:db8::1", "2001:db8::2", "2001:db8::3", "192.0.2.1", "192.0.2.2"},
     {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2", "2001:db8::3"}},
    {"IPv4FirstWhenTheSystemPutsItFirst",
     {"192.0.2.1", "192.0.2.2", "2001:db8::1"},
     {"192.0.2.1", "2001:db8::1", "192.0.2.2"}},
    {"OneFamilyKeepsItsOrder",
     {"192.0.2.3", "192.0.2.1", "192.0.2.2"},
     {"192.0.2.3", "192.0.2.1", "192.0.2.2"}},
    {"DuplicatesAndUnspecifiedDropped",
     {"0.0.0.0", "::1", "127.0.0.1", "::1", "::"},
     {"::1", "127.0.0.1"}},
    {"Nothing", {}, {}},
};

class Order : public testing::TestWithParam<OrderCase> {};

TEST_P(Order, FamiliesInterleaved) {
    const OrderCase& c = GetParam();
    // Each case goes through a round trip: texts are parsed to addresses, ordered, and written
    // back as texts.
    EXPECT_EQ(Texts(tk::InterleaveFamilies(Addresses(c.resolved))), c.tried);
}

INSTANTIATE_TEST_SUITE_P(Table, Order, testing::ValuesIn(orderCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
