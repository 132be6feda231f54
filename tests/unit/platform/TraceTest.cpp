// The diagnostics line: what failed, where, with the system's code, and that a callback's
// failure swallowed by the loop still leaves one.
#include "platform/Trace.h"

#include "platform/SysUtils.h"
#include "platform/fake/Fake.h"
#include "platform/portable/RunGuarded.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// DiagnosticLine writes the program name, the context and the text. It then adds a bracket with
// the kind and "code N", leaving out an empty kind and a zero code. If both are absent, no bracket
// is written.
struct LineCase {
    const char* name;
    const char* kind;
    int code;
    const char* expected;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

const LineCase lineCases[] = {
    {"KindAndCode", "connexion refusée", 111,
     "pendulix: requête: texte [connexion refusée, code 111]"},
    {"KindOnly", "temps dépassé", 0, "pendulix: requête: texte [temps dépassé]"},
    {"CodeOnly", "", 5, "pendulix: requête: texte [code 5]"},
    {"Neither", "", 0, "pendulix: requête: texte"},
};

class DiagnosticLines : public testing::TestWithParam<LineCase> {};

TEST_P(DiagnosticLines, SayOnlyWhatIsKnown) {
    const LineCase& c = GetParam();
    EXPECT_EQ(tk::DiagnosticLine("requête", "texte", c.kind, c.code), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Trace, DiagnosticLines, testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SwallowedFailures : public testing::Test {
protected:
    // Clearing the fake's collected lines means each test sees only its own.
    void SetUp() override { tk::fake::Reset(); }
};

// RunGuarded reports every failure under the context "boucle de messages". A tk::Exception gives
// its message, kind and code. A standard exception gives its what() text. Anything else gives
// "exception inconnue".
TEST_F(SwallowedFailures, EachKindOfExceptionLeavesItsLine) {
    tk::RunGuarded([] { throw tk::Exception("Impossible d'ouvrir", "ouverture", 13); });
    tk::RunGuarded([] { throw std::bad_alloc(); });
    tk::RunGuarded([] { throw 42; });
    tk::RunGuarded([] {}); // nothing failed: no line
    const std::vector<std::string> expected{
        "pendulix: boucle de messages: Impossible d'ouvrir [ouverture, code 13]",
        std::string("pendulix: boucle de messages: ") + std::bad_alloc().what(),
        "pendulix: boucle de messages: exception inconnue",
    };
    // The lines are expected in call order, and the call that threw nothing adds no line.
    EXPECT_EQ(tk::fake::Diagnostics(), expected);
}

} // namespace
