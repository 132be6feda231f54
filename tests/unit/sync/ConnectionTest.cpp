// The dial-up stages inside whole runs: which calls are made with which arguments, whether
// the question shows, and whether the run goes on.
#include "support/LoopbackServer.h"
#include "support/ProgramFixture.h"
#include "support/TimeAnswer.h"

namespace {

// Connected means already online; Dialled means offline with a dial that succeeds; DialFails means
// offline with a dial that fails.
enum class Line { Connected, Dialled, DialFails };

struct DialCase {
    const char* name;
    // Lines added under the [config] section of the settings.
    const char* ini;
    Line line;
    int answer;                     // to the hang-up question, if it shows
    std::vector<std::string> calls; // the dial-up calls and the question, in order
    // Also means the server saw exactly one connection.
    bool clockSet;
    // The trailing fields have defaults so that most rows can leave them out.
    bool silent = false;
    bool canHangUp = true; // whether the system has a connection to close
};

// A failing row is named, not dumped as bytes.
void PrintTo(const DialCase& c, std::ostream* os) {
    *os << c.name;
}

// The journal texts the fakes record for the question and for each dial-up call.
const std::string Ask = "dialog Confirmation: Voulez-vous fermer la connexion à Internet ?";
const std::string State = "InternetGetConnectedState(0)";
const std::string Hangup = "InternetAutodialHangup(0)";
const std::string CanHangUp = "InternetCanHangUp()";

// Traced from the rows: AutoConnect=1 turns the dial's first argument from 0 to 2. AskDisconnect=0
// drops the question, and only then does AutoDisconnect=1 hang up without asking. With nothing to
// close, neither the question nor a hang-up follows. Silent mode never skips the question.
const DialCase dialCases[] = {
    {"ConnectedAskedYes", "", Line::Connected, tk::mrYes, {State, CanHangUp, Ask, Hangup}, true},
    {"ConnectedAskedNo", "", Line::Connected, tk::mrNo, {State, CanHangUp, Ask}, true},
    {"ConnectedAskedCancelled", "", Line::Connected, tk::mrCancel, {State, CanHangUp, Ask}, true},
    {"AskingWinsOverAutoDisconnect",
     "AutoDisconnect=1",
     Line::Connected,
     tk::mrNo,
     {State, CanHangUp, Ask},
     true},
    {"DialledWithTheUserWatching",
     "",
     Line::Dialled,
     tk::mrYes,
     {State, "InternetAutodial(0, Form1)", CanHangUp, Ask, Hangup},
     true},
    {"DialledUnattended",
     "AutoConnect=1",
     Line::Dialled,
     tk::mrNo,
     {State, "InternetAutodial(2, Form1)", CanHangUp, Ask},
     true},
    {"DialFailsEndsTheRun",
     "AutoConnect=1",
     Line::DialFails,
     tk::mrYes,
     {State, "InternetAutodial(2, Form1)"},
     false},
    {"HangUpWithoutAsking",
     "AskDisconnect=0\r\nAutoDisconnect=1",
     Line::Dialled,
     tk::mrYes,
     {State, "InternetAutodial(0, Form1)", CanHangUp, Hangup},
     true},
    {"NeitherAskNorHangUp", "AskDisconnect=0", Line::Connected, tk::mrYes, {State}, true},
    {"NothingToCloseNoQuestion",
     "",
     Line::Connected,
     tk::mrYes,
     {State, CanHangUp},
     true,
     false,
     false},
    {"NothingToCloseNoHangUp",
     "AskDisconnect=0\r\nAutoDisconnect=1",
     Line::Connected,
     tk::mrYes,
     {State, CanHangUp},
     true,
     false,
     false},
    {"NothingToCloseSilentNoQuestion",
     "AutoConnect=1",
     Line::Dialled,
     tk::mrYes,
     {State, "InternetAutodial(2, Form1)", CanHangUp},
     true,
     true,
     false},
    {"SilentModeStillAsks",
     "AutoConnect=1",
     Line::Dialled,
     tk::mrYes,
     {State, "InternetAutodial(2, Form1)", CanHangUp, Ask, Hangup},
     true,
     true},
};

class ConnectionTest : public ProgramFixture, public testing::WithParamInterface<DialCase> {};

TEST_P(ConnectionTest, CallsQuestionAndOutcome) {
    const DialCase& c = GetParam();
    // A local server answers the Time request with a fixed instant, so the run can set the clock.
    LoopbackServer server(TimeAnswer(2024, 1, 15, 12, 0, 0));
    auto& dialUp = tk::fake::TheDialUp();
    dialUp.connected = c.line == Line::Connected;
    dialUp.dialSucceeds = c.line != Line::DialFails;
    dialUp.canHangUp = c.canHangUp;
    // c.ini is placed after the header, so the row's keys land in [config].
    WriteSettings(std::string("[config]\r\n") + c.ini + "\r\n");
    TForm1& form = CreateForm();
    form.SilentMode = c.silent;
    // Without silent mode the report's box comes before the question.
    tk::fake::DialogAnswers() = {c.silent ? c.answer : tk::mrOk, c.answer};
    // Cleared so that only this run's calls are filtered below.
    tk::fake::Journal().clear();
    form.NMTime1.Host = "127.0.0.1";
    form.NMTime1.Port = server.Port();

    form.Button1Click(nullptr);

    std::vector<std::string> calls;
    for (const auto& line : tk::fake::Journal())
        if (line.rfind("Internet", 0) == 0 || line.rfind("dialog Confirmation", 0) == 0)
            calls.push_back(line);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(!tk::fake::TheClock().set.empty(), c.clockSet);
    // A failed dial ends the run before any connection is made to the server.
    EXPECT_EQ(server.Connections(), c.clockSet ? 1 : 0);
    // Every row, failed or not, ends with the application terminated.
    EXPECT_TRUE(tk::Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionTest, testing::ValuesIn(dialCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
