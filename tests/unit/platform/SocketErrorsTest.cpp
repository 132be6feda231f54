// The French texts of system socket errors, as the POSIX backends number them: one table,
// shared with Winsock's numbers (tests/win32/SocketsTest.cpp).
#include "platform/Sockets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

namespace {

// Each case gives an errno value with the kind and the user-facing text expected for it. That text
// is the number, a colon and the French wording.
struct ErrorCase {
    const char* name;
    int error;
    tk::SocketErrorKind kind;
    const char* text; // as the user reads it, with Linux's number
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// A number with no entry, whether a real errno like ENOMEM or an impossible one, is of kind
// Unknown. Its text still carries the number.
const ErrorCase errorCases[] = {
    {"Refused", ECONNREFUSED, tk::SocketErrorKind::Refused, "111: Connexion refusée"},
    {"Reset", ECONNRESET, tk::SocketErrorKind::Reset,
     "104: Connexion réinitialisée par l'hôte distant"},
    {"AlreadyConnected", EISCONN, tk::SocketErrorKind::AlreadyConnected,
     "106: Le socket est déjà connecté"},
    {"Interrupted", EINTR, tk::SocketErrorKind::Interrupted, "4: Appel interrompu"},
    {"WouldBlock", EWOULDBLOCK, tk::SocketErrorKind::WouldBlock, "11: L'opération bloquerait"},
    {"NotASocket", ENOTSOCK, tk::SocketErrorKind::NotASocket,
     "88: Descripteur de socket incorrect"},
    {"NoNameForIt", ENOMEM, tk::SocketErrorKind::Unknown, "No. d'erreur inconnu 12"},
    {"NotAnErrorNumber", 99999, tk::SocketErrorKind::Unknown, "No. d'erreur inconnu 99999"},
};

class SocketErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SocketErrors, KindAndText) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(tk::SocketErrorKindOf(c.error), c.kind);
    EXPECT_EQ(tk::SocketErrorText(c.error), c.text);
}

INSTANTIATE_TEST_SUITE_P(Posix, SocketErrors, testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
