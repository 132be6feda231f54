// A query against a name with several addresses, on the fake backend's scripted servers and
// driven clock: the order and timing of the connection attempts (families interleaved, 250 ms
// apart), the first connection winning, refusals moving on at once, addresses that connect
// but do not answer given up within the bounds, the failure told, literals, and the Daytime
// query pinned to the address that gave the Time answer.
#include "netclients/Query.h"
#include "netclients/NMDayTim.h"
#include "netclients/NMTime.h"
#include "platform/DateTime.h"
#include "platform/fake/Fake.h"
#include "support/ProgramFixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tk::fake::ServerBehaviour;
using tk::fake::ServerScript;

// This name resolves only through the fake resolver's script in each test; nothing real is ever
// looked up.
constexpr const char* Name = "time.example";
// A four-byte Time answer; the test expects it to format as "12:34:56" under the fixture's format
// settings.
const std::string Answer = "\xEA\x05\x93\xF0"; // 2024-06-01 12:34:56 UTC

// Each helper pairs a behaviour with its bytes and its delay. As the table shows, the delay is how
// long the connection takes, or how long until it is refused, for Refuse. An Unreachable address
// never connects, and its attempt closes only when the query ends.
ServerScript Refuse(std::chrono::milliseconds after = 0ms) {
    return {ServerBehaviour::Refuse, "", after};
}
ServerScript Unreachable() {
    return {ServerBehaviour::Unreachable, "", 0ms};
}
ServerScript Silent(std::chrono::milliseconds after = 0ms) {
    return {ServerBehaviour::Silent, "", after};
}
ServerScript CloseEmpty() {
    return {ServerBehaviour::CloseEmpty, "", 0ms};
}
ServerScript Answers(std::chrono::milliseconds after = 0ms, std::string bytes = Answer) {
    return {ServerBehaviour::Answer, std::move(bytes), after};
}

// Each address is scripted on port 37 by AttemptsAndOutcome.
struct Server {
    const char* address;
    ServerScript script;
};

// One attempt as the fake backend noted it, in ms from the query's start; closed -1: still
// open at the end (none should be).
struct Seen {
    std::string address;
    long long startedMs;
    bool connected;
    // This is -1 when the fake backend noted no close time.
    long long closedMs;
    bool operator==(const Seen&) const = default;
};
// Lets gtest print a mismatched attempt list as readable records instead of bytes.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{" << s.address << " @" << s.startedMs << (s.connected ? " connected" : "")
        << " closed @" << s.closedMs << "}";
}

struct QueryCase {
    const char* name;
    const char* host;            // the name, or a literal
    std::vector<Server> servers; // the name's addresses, in the resolver's order
    std::int32_t timeOut;        // ms
    std::vector<Seen> attempts;  // what the fake backend saw
    const char* failure;         // nullptr: TimeStr answers 12:34:56
    long long elapsedMs;         // when the query ended
    const char* answeredBy;      // AnsweredAddress, or nullptr
};
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

// These texts come from netclients, so the table follows their wording.
const char* const NoAnswer = netclients::NoAnswerText;
const char* const BadAnswer = netclients::BadAnswerText;
const char* const ConnectTimeout = netclients::ConnectTimeoutText;

// Worked rows: in FamiliesInterleaved the resolver order v6, v6, v4, v4 is tried as v6, v4, v6, v4
// at 0, 250, 500 and 750 ms. In ALoserIsTriedAgain, .2 connects at 300 and .1 is closed. .2 then
// stays silent until 5300, 5000 ms after it connected, and .1 starts again and connects at 5700.
// In NeverLongerThan20Seconds the second silent address is cut at 20000, not 30000. Silent
// addresses end in NoAnswer and empty closes in BadAnswer.
const QueryCase queryCases[] = {
    {"OneAddressAnswers",
     Name,
     {{"192.0.2.1", Answers(40ms)}},
     5000,
     {{"192.0.2.1", 0, true, 40}},
     nullptr,
     40,
     "192.0.2.1"},
    {"RefusedMovesOnAtOnce",
     Name,
     {{"192.0.2.1", Refuse(10ms)}, {"192.0.2.2", Answers(10ms)}},
     5000,
     {{"192.0.2.1", 0, false, 10}, {"192.0.2.2", 10, true, 20}},
     nullptr,
     20,
     "192.0.2.2"},
    {"NextAttemptEvery250msWhileNoneConnects",
     Name,
     {{"192.0.2.1", Unreachable()}, {"192.0.2.2", Unreachable()}, {"192.0.2.3", Answers(100ms)}},
     5000,
     {{"192.0.2.1", 0, false, 600}, {"192.0.2.2", 250, false, 600}, {"192.0.2.3", 500, true, 600}},
     nullptr,
     600,
     "192.0.2.3"},
    {"FirstToConnectWinsTheOthersCloseAtOnce",
     Name,
     {{"192.0.2.1", Answers(400ms)}, {"192.0.2.2", Answers(50ms)}},
     5000,
     {{"192.0.2.1", 0, false, 300}, {"192.0.2.2", 250, true, 300}},
     nullptr,
     300,
     "192.0.2.2"},
    {"FamiliesInterleavedFromTheFirstAddresssFamily",
     Name,
     {{"2001:db8::1", Unreachable()},
      {"2001:db8::2", Answers(300ms)},
      {"192.0.2.1", Unreachable()},
      {"192.0.2.2", Unreachable()}},
     5000,
     {{"2001:db8::1", 0, false, 800},
      {"192.0.2.1", 250, false, 800},
      {"2001:db8::2", 500, true, 800},
      {"192.0.2.2", 750, false, 800}},
     nullptr,
     800,
     "2001:db8::2"},
    // An attempt closed because another won is not given up: its address comes again.
    {"ALoserIsTriedAgainWhenTheWinnerDoesNotAnswer",
     Name,
     {{"192.0.2.1", Answers(400ms)}, {"192.0.2.2", Silent(50ms)}},
     5000,
     {{"192.0.2.1", 0, false, 300},
      {"192.0.2.2", 250, true, 5300},
      {"192.0.2.1", 5300, true, 5700}},
     nullptr,
     5700,
     "192.0.2.1"},
    {"SilentAnswerGivesTheNextAddressItsTurn",
     Name,
     {{"192.0.2.1", Silent()}, {"192.0.2.2", Answers()}},
     5000,
     {{"192.0.2.1", 0, true, 5000}, {"192.0.2.2", 5000, true, 5000}},
     nullptr,
     5000,
     "192.0.2.2"},
    {"EmptyCloseGivesTheNextAddressItsTurn",
     Name,
     {{"192.0.2.1", CloseEmpty()}, {"192.0.2.2", Answers()}},
     5000,
     {{"192.0.2.1", 0, true, 0}, {"192.0.2.2", 0, true, 0}},
     nullptr,
     0,
     "192.0.2.2"},
    {"RefusedAnswerGivesTheNextAddressItsTurn",
     Name,
     {{"192.0.2.1", Answers(0ms, "\x01\x02\x03")}, {"192.0.2.2", Answers()}},
     5000,
     {{"192.0.2.1", 0, true, 0}, {"192.0.2.2", 0, true, 0}},
     nullptr,
     0,
     "192.0.2.2"},
    {"AtMostThreeAddressesThatDoNotAnswer",
     Name,
     {{"192.0.2.1", Silent()},
      {"192.0.2.2", CloseEmpty()},
      {"192.0.2.3", Silent()},
      {"192.0.2.4", Answers()}},
     5000,
     {{"192.0.2.1", 0, true, 5000},
      {"192.0.2.2", 5000, true, 5000},
      {"192.0.2.3", 5000, true, 10000}},
     NoAnswer,
     10000,
     nullptr},
    {"NeverLongerThan20Seconds",
     Name,
     {{"192.0.2.1", Silent()}, {"192.0.2.2", Silent()}, {"192.0.2.3", Answers()}},
     15000,
     {{"192.0.2.1", 0, true, 15000}, {"192.0.2.2", 15000, true, 20000}},
     NoAnswer,
     20000,
     nullptr},
    {"EveryAddressFailsTheLastOneIsTold",
     Name,
     {{"192.0.2.1", Silent()}, {"192.0.2.2", CloseEmpty()}},
     5000,
     {{"192.0.2.1", 0, true, 5000}, {"192.0.2.2", 5000, true, 5000}},
     BadAnswer,
     5000,
     nullptr},
    // As with one address: refusals end the query only at its time limit.
    {"EveryAddressRefuses",
     Name,
     {{"192.0.2.1", Refuse()}, {"2001:db8::1", Refuse()}},
     5000,
     {{"192.0.2.1", 0, false, 0}, {"2001:db8::1", 0, false, 0}},
     ConnectTimeout,
     5000,
     nullptr},
    {"IPv6Literal",
     "2001:db8::7",
     {{"2001:db8::7", Answers(20ms)}},
     5000,
     {{"2001:db8::7", 0, true, 20}},
     nullptr,
     20,
     "2001:db8::7"},
    {"DottedIPv4Literal",
     "192.0.2.9",
     {{"192.0.2.9", Answers(20ms)}},
     5000,
     {{"192.0.2.9", 0, true, 20}},
     nullptr,
     20,
     "192.0.2.9"},
};

class Query : public ProgramFixture, public testing::WithParamInterface<QueryCase> {
protected:
    // The base SetUp runs first, so the fake backend is reset before the formats change. TearDown
    // undoes the steps in reverse.
    void SetUp() override {
        ProgramFixture::SetUp();
        savedFormats_ = tk::FormatSettings;
        // TimeStr formats with these settings; fixing them keeps the expected "12:34:56" the same
        // on any machine.
        tk::FormatSettings = tk::TFormatSettings{"dd/MM/yyyy", "HH:mm:ss", "AM", "PM"};
    }
    void TearDown() override {
        tk::FormatSettings = savedFormats_;
        ProgramFixture::TearDown();
    }

    // Timestamps become milliseconds from `start`. The fixture drives the fake monotonic clock, so
    // the values are exact and the table compares them with ==.
    static std::vector<Seen> Attempts(tk::MonotonicClock::time_point start) {
        std::vector<Seen> seen;
        for (const auto& a : tk::fake::ConnectionAttempts()) {
            const auto ms = [&](tk::MonotonicClock::time_point t) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count();
            };
            seen.push_back(
                {a.address, ms(a.startedAt), a.connected, a.closedAt ? ms(*a.closedAt) : -1});
        }
        return seen;
    }

private:
    tk::TFormatSettings savedFormats_;
};

// Every listed address is scripted on the Time port, and Name resolves to them in table order. The
// literal rows also script Name, but their host never uses it.
TEST_P(Query, AttemptsAndOutcome) {
    const QueryCase& c = GetParam();
    std::vector<std::string> addresses;
    for (const auto& server : c.servers) {
        addresses.push_back(server.address);
        tk::fake::ScriptServer(server.address, 37, server.script);
    }
    tk::fake::ScriptName(Name, addresses);
    TNMTime client(nullptr);
    client.Host = c.host;
    client.TimeOut = c.timeOut;

    // The start is taken after scripting, so every time counts from the query's first step.
    const auto start = tk::MonotonicClock::now();
    std::string value, failure;
    // A failed query throws a tk::Exception instead of returning; its message is kept and the
    // value stays empty.
    try {
        value = client.TimeStr();
    } catch (const tk::Exception& e) {
        failure = e.Message;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(tk::MonotonicClock::now() - start);

    EXPECT_EQ(failure, c.failure ? c.failure : "");
    EXPECT_EQ(value, c.failure ? "" : "12:34:56");
    EXPECT_EQ(Attempts(start), c.attempts);
    EXPECT_EQ(elapsed.count(), c.elapsedMs);
    // "(none)" on both sides lets one comparison cover both the answered and the failed rows.
    const auto answered = client.AnsweredAddress();
    EXPECT_EQ(answered ? tk::AddressText(*answered) : "(none)",
              c.answeredBy ? c.answeredBy : "(none)");
    // No connection is left open after either outcome.
    EXPECT_FALSE(client.Connected());
}

INSTANTIATE_TEST_SUITE_P(Table, Query, testing::ValuesIn(queryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The failures carry their kind and the system's code beside the unchanged text.
TEST_F(Query, ARefusedQueryCarriesTheRefusalsCode) {
    // With one address that refuses, the query still fails only at its time limit with the timeout
    // text. The exception also carries the refusal's own system code.
    tk::fake::ScriptServer("192.0.2.1", 37, Refuse());
    TNMTime client(nullptr);
    client.Host = "192.0.2.1";
    client.TimeOut = 5000;
    try {
        client.TimeStr();
        FAIL() << "no failure";
    } catch (const tk::Exception& e) {
        EXPECT_EQ(e.Message, ConnectTimeout);
        EXPECT_EQ(e.Kind, netclients::ConnectTimeoutKind);
        EXPECT_EQ(e.SystemCode, ECONNREFUSED);
    }
}

// No script names this host, and ".invalid" never resolves in real DNS either. The catch needs
// ESockError specifically, and the resolver's nonzero code rides along with it.
TEST_F(Query, AnUnknownNameCarriesTheResolversCode) {
    TNMTime client(nullptr);
    client.Host = "no-such-host.invalid";
    client.TimeOut = 5000;
    try {
        client.TimeStr();
        FAIL() << "no failure";
    } catch (const tk::ESockError& e) {
        EXPECT_EQ(e.Message, netclients::NoRemoteAddressText);
        EXPECT_EQ(e.Kind, "aucune adresse distante");
        EXPECT_NE(e.SystemCode, 0);
    }
}

// What the socket component's notifications and time limit swallow (a failing handler) leaves
// a diagnostics line with its kind and code; the query goes on.
TEST_F(Query, SwallowedHandlerFailuresLeaveADiagnosticsLine) {
    tk::fake::ScriptServer("192.0.2.1", 37, Silent());
    tk::fake::ScriptServer("192.0.2.2", 37, Answers());
    tk::fake::ScriptName(Name, {"192.0.2.1", "192.0.2.2"});
    TNMTime client(nullptr);
    client.Host = Name;
    client.TimeOut = 5000;
    client.ReportLevel = 8;
    // Every connection makes this handler throw, and the timer status makes OnStatus throw. The
    // query must still reach .2 and answer, leaving one diagnostics line per swallowed failure in
    // "place: message [kind, code n]" form.
    client.OnConnect = [](tk::TObject*) { throw tk::Exception("refus du test", "essai", 7); };
    client.OnStatus = [](tk::TComponent*, const std::string& status) {
        if (status == "Timer déclenché")
            throw std::runtime_error("statut");
    };
    EXPECT_EQ(client.TimeStr(), "12:34:56");
    const auto& lines = tk::fake::Diagnostics();
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("pendulix: TPowersock::OnSocketEvent: refus du test [essai, code 7]"));
    EXPECT_TRUE(has("pendulix: TPowersock::OnStatus: statut"));
    // The silent address, given up, is told too.
    EXPECT_TRUE(
        has("pendulix: Réponse du serveur: " + std::string(NoAnswer) + " [pas de réponse]"));
}

// The run asks the Daytime client for the address that gave the Time answer: its query goes
// there alone, even where an earlier address of the name would answer Daytime.
class DaytimeOnTheTimeAddress : public Query {
protected:
    // Here the Time query is always refused by .1 and answered by .2, so .2 is the address its
    // answer came from.
    void SetUp() override {
        Query::SetUp();
        tk::fake::ScriptName(Name, {"192.0.2.1", "192.0.2.2"});
        tk::fake::ScriptServer("192.0.2.1", 37, Refuse());
        tk::fake::ScriptServer("192.0.2.2", 37, Answers());
        timeClient.Host = dayTimeClient.Host = Name;
        timeClient.TimeOut = dayTimeClient.TimeOut = 5000;
    }
    // Keeps only attempts on the Daytime port, in the order they were made.
    static std::vector<std::string> DaytimeAddresses() {
        std::vector<std::string> to;
        for (const auto& a : tk::fake::ConnectionAttempts())
            if (a.port == 13)
                to.push_back(a.address);
        return to;
    }
    TNMTime timeClient{nullptr};
    TNMDayTime dayTimeClient{nullptr};
};

TEST_F(DaytimeOnTheTimeAddress, TheDaytimeQueryGoesWhereTheTimeAnswerCameFrom) {
    // Both addresses would answer Daytime, so only the pin can explain why the query skips .1,
    // which the resolver lists first.
    tk::fake::ScriptServer("192.0.2.1", 13, Answers(0ms, "from .1\r\n"));
    tk::fake::ScriptServer("192.0.2.2", 13, Answers(0ms, "from .2\r\n"));
    EXPECT_EQ(timeClient.TimeStr(), "12:34:56");
    ASSERT_TRUE(timeClient.AnsweredAddress());
    dayTimeClient.PinAddress(timeClient.AnsweredAddress());
    EXPECT_EQ(dayTimeClient.DayTimeText(), "from .2\r\n");
    EXPECT_EQ(DaytimeAddresses(), std::vector<std::string>{"192.0.2.2"});
}

TEST_F(DaytimeOnTheTimeAddress, WhenThatAddressFailsTheDaytimeQueryFails) {
    tk::fake::ScriptServer("192.0.2.1", 13, Answers(0ms, "from .1\r\n"));
    // The pinned .2 closes without bytes, and the query fails with BadAnswer rather than falling
    // back to .1, which would answer.
    tk::fake::ScriptServer("192.0.2.2", 13, CloseEmpty());
    EXPECT_EQ(timeClient.TimeStr(), "12:34:56");
    dayTimeClient.PinAddress(timeClient.AnsweredAddress());
    std::string failure;
    try {
        dayTimeClient.DayTimeText();
    } catch (const tk::Exception& e) {
        failure = e.Message;
    }
    EXPECT_EQ(failure, BadAnswer);
    EXPECT_EQ(DaytimeAddresses(), std::vector<std::string>{"192.0.2.2"});
}

// The run itself pins its Daytime client: the program's own two clients, one click.
TEST_F(DaytimeOnTheTimeAddress, TheRunPinsItsDaytimeClient) {
    tk::fake::ScriptServer("192.0.2.1", 13, Answers(0ms, "from .1\r\n"));
    tk::fake::ScriptServer("192.0.2.2", 13, Answers(0ms, "from .2\r\n"));
    // AutoSynchro=0 keeps a start-up run from happening during CreateForm. The click then runs
    // once with CorrigeDate on, and its Daytime query is expected to go only to .2.
    WriteSettings("[config]\r\nCorrigeDate=1\r\nAutoSynchro=0\r\n");
    TForm1& form = CreateForm();
    // The hosts are set after CreateForm, so the click's run uses the scripted name instead of the
    // form's design-time host.
    form.NMTime1.Host = form.NMDayTime1.Host = Name;
    form.Button1Click(&form.Button1);
    EXPECT_EQ(DaytimeAddresses(), std::vector<std::string>{"192.0.2.2"});
}

} // namespace
