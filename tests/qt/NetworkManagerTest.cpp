// NetworkManager's answers turned into the dial-up service's: which connection is worth
// closing, which profile to bring up, and the rules that stay without NetworkManager.
#include "platform/qt/NetworkManager.h"
#include "platform/DialUp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

namespace {

// One row: a connection's type and metered value, and whether WorthClosing should call it worth
// closing.
struct ClosingCase {
    const char* name;
    const char* type;
    std::uint32_t metered; // NMMetered: 0 unknown, 1 yes, 2 no, 3 guess yes, 4 guess no
    bool worth;
};

void PrintTo(const ClosingCase& c, std::ostream* os) {
    *os << c.name;
}

// gsm, cdma, pppoe and bluetooth are worth closing whatever the metering says, so cdma with 2 is
// still true. Any other type is worth closing only when metered is 1 or 3. The type is matched
// whole, so "gsm-like" is not worth closing.
const ClosingCase closingCases[] = {
    {"Ethernet", "802-3-ethernet", 0, false},
    {"WifiNotMetered", "802-11-wireless", 2, false},
    {"WifiGuessedNotMetered", "802-11-wireless", 4, false},
    {"MobileBroadbandGsm", "gsm", 0, true},
    {"MobileBroadbandCdma", "cdma", 2, true},
    {"Pppoe", "pppoe", 0, true},
    {"BluetoothPhone", "bluetooth", 0, true},
    {"WifiMetered", "802-11-wireless", 1, true},
    {"EthernetGuessedMetered", "802-3-ethernet", 3, true},
    {"UnknownTypeUnknownMetering", "", 0, false},
    {"TypeMatchedWhole", "gsm-like", 0, false},
};

class WorthClosing : public testing::TestWithParam<ClosingCase> {};

TEST_P(WorthClosing, ByTypeOrMetering) {
    const ClosingCase& c = GetParam();
    EXPECT_EQ(tk::qt::WorthClosing(c.type, c.metered), c.worth);
}

INSTANTIATE_TEST_SUITE_P(Table, WorthClosing, testing::ValuesIn(closingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row: the profiles offered, and the path that ProfileToActivate should pick, or empty for
// none.
struct ProfileCase {
    const char* name;
    std::vector<tk::qt::TProfile> profiles;
    std::string chosen;
};

void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.name;
}

// Only profiles whose second field is true count. Among those, the highest third field wins, then
// the highest fourth, then the first listed. So /p/0 with 9 and 900 loses to /p/1 with true, 0 and
// 0 because its second field is false.
const ProfileCase profileCases[] = {
    {"None", {}, ""},
    {"OnlyManualProfiles", {{"/p/0", false, 0, 100}, {"/p/1", false, 5, 200}}, ""},
    {"TheAutoConnectingOne", {{"/p/0", false, 9, 900}, {"/p/1", true, 0, 0}}, "/p/1"},
    {"HighestPriority", {{"/p/0", true, 0, 900}, {"/p/1", true, 2, 100}}, "/p/1"},
    {"MostRecentAtEqualPriority", {{"/p/0", true, 1, 100}, {"/p/1", true, 1, 300}}, "/p/1"},
    {"FirstOfEquals", {{"/p/0", true, 0, 0}, {"/p/1", true, 0, 0}}, "/p/0"},
};

class ProfileToActivate : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileToActivate, AsNetworkManagerWouldByItself) {
    const ProfileCase& c = GetParam();
    EXPECT_EQ(tk::qt::ProfileToActivate(c.profiles), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileToActivate, testing::ValuesIn(profileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The tests run in the sandbox: no system bus is reachable, and its network is loopback alone
// (no default route), so the rules without NetworkManager say offline.
TEST(WithoutNetworkManager, OfflineNothingToCloseNorToBringUp) {
    // Stops here if a system bus is named, since NetworkManager could then answer and the offline
    // checks below would not hold.
    ASSERT_EQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), nullptr) << "a system bus is given";
    EXPECT_FALSE(tk::qt::NetworkManagerConnected().has_value());
    std::uint32_t flags = 0;
    EXPECT_FALSE(tk::InternetGetConnectedState(flags, 0))
        << "connected: run in scripts/sandbox without --online";
    EXPECT_EQ(flags, 0x20u); // INTERNET_CONNECTION_OFFLINE
    // With no connection to close, hanging up still reports success, while InternetCanHangUp says
    // there is nothing to hang up.
    EXPECT_FALSE(tk::InternetCanHangUp());
    EXPECT_TRUE(tk::InternetAutodialHangup(0));
    // Bringing up a connection fails both with and without the unattended flag.
    EXPECT_FALSE(tk::InternetAutodial(tk::INTERNET_AUTODIAL_FORCE_UNATTENDED, 0));
    EXPECT_FALSE(tk::InternetAutodial(0, 0));
}

} // namespace
