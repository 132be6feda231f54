// The French texts of system socket errors, as the POSIX backends number them: one table,
// shared with Winsock's numbers (tests/win32/SocketsTest.cpp).
#include "platform/Sockets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

namespace {

struct ErrorCase {
    const char* name;
    int error;
    tk::SocketErrorKind kind;
    const char* description; // nullptr: no description
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

const ErrorCase errorCases[] = {
    {"Refused", ECONNREFUSED, tk::SocketErrorKind::Refused, "Connexion refusée"},
    {"Reset", ECONNRESET, tk::SocketErrorKind::Reset, "Connexion réinitialisée par l'hôte distant"},
    {"AlreadyConnected", EISCONN, tk::SocketErrorKind::AlreadyConnected,
     "Le socket est déjà connecté"},
    {"Interrupted", EINTR, tk::SocketErrorKind::Interrupted, "Appel interrompu"},
    {"WouldBlock", EWOULDBLOCK, tk::SocketErrorKind::WouldBlock, "L'opération bloquerait"},
    {"NotASocket", ENOTSOCK, tk::SocketErrorKind::NotASocket, "Descripteur de socket incorrect"},
    {"NoNameForIt", ENOMEM, tk::SocketErrorKind::Unknown, nullptr},
    {"NotAnErrorNumber", 99999, tk::SocketErrorKind::Unknown, nullptr},
};

class SocketErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SocketErrors, KindAndText) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(tk::SocketErrorKindOf(c.error), c.kind);
    const std::string number = std::to_string(c.error);
    EXPECT_EQ(tk::SocketErrorText(c.error), c.description == nullptr
                                                ? "No. d'erreur inconnu " + number
                                                : number + ": " + c.description);
}

INSTANTIATE_TEST_SUITE_P(Posix, SocketErrors, testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
