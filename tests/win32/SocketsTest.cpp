// The French texts of Winsock's error numbers: the same table as the POSIX backends'
// (tests/unit/platform/SocketErrorsTest.cpp), reached through Winsock's own numbers.
#include "platform/Sockets.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Each case pairs a Winsock error number with the exact text SocketErrorText must return; name
// becomes the instance's name.
struct ErrorCase {
    const char* name;
    int error;
    const char* text;
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Known numbers give "number: text". WSAEMFILE, 10024, is expected in the unknown-number form,
// with the number at the end.
const ErrorCase errorCases[] = {
    {"Refused", WSAECONNREFUSED, "10061: Connexion refusée"},
    {"Reset", WSAECONNRESET, "10054: Connexion réinitialisée par l'hôte distant"},
    {"AlreadyConnected", WSAEISCONN, "10056: Le socket est déjà connecté"},
    {"NotInitialised", WSANOTINITIALISED, "10093: Windows Sockets n'a pas été initialisé"},
    {"WouldBlock", WSAEWOULDBLOCK, "10035: L'opération bloquerait"},
    {"TimedOut", WSAETIMEDOUT, "10060: Délai de connexion dépassé"},
    {"NoNameForIt", WSAEMFILE, "No. d'erreur inconnu 10024"},
};

class WinsockErrors : public testing::TestWithParam<ErrorCase> {};

// Each instance runs this test on one case.
TEST_P(WinsockErrors, Text) {
    EXPECT_EQ(tk::SocketErrorText(GetParam().error), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Winsock, WinsockErrors, testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
