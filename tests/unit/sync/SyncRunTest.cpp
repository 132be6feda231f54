#include "sync/SyncRun.h"

#include "support/LoopbackServer.h"
#include "support/ProgramFixture.h"
#include "support/TimeAnswer.h"

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>

using tk::fake::Dialogs;
using tk::fake::TheClock;

namespace {

constexpr const char* Question = "Confirmation: Voulez-vous fermer la connexion à Internet ?";
constexpr const char* ConnectionError =
    "Erreur: Erreur de connexion au serveur.\rMerci de bien vouloir réessayer.";

// A port on 127.0.0.1 where nothing listens.
std::int32_t RefusedPort() {
    LoopbackServer closed("");
    return closed.Port();
}

class SyncRunTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        CreateForm();
        tk::fake::Journal().clear();
        TheClock().now = {2024, 1, 1, 15, 10, 0, 0, 250}; // Monday 15 January 2024, 10:00:00.250
    }

    // Points both clients at loopback servers (or at a refused port with an empty answer).
    void Serve(const std::string& timeAnswer, const std::string& dayTimeAnswer = "") {
        time_ = std::make_unique<LoopbackServer>(timeAnswer);
        Form1->NMTime1.Host = "127.0.0.1";
        Form1->NMTime1.Port = time_->Port();
        Form1->NMTime1.TimeOut = 5000;
        Form1->NMDayTime1.Host = "127.0.0.1";
        Form1->NMDayTime1.TimeOut = 5000;
        if (dayTimeAnswer.empty()) {
            Form1->NMDayTime1.Port = RefusedPort();
        } else {
            dayTime_ = std::make_unique<LoopbackServer>(dayTimeAnswer);
            Form1->NMDayTime1.Port = dayTime_->Port();
        }
    }
    void RefuseTimeQuery() {
        Serve("");
        Form1->NMTime1.Port = RefusedPort();
        Form1->NMTime1.TimeOut = 300;
    }

    static std::vector<std::string> Shown() {
        std::vector<std::string> shown;
        for (const auto& d : Dialogs())
            shown.push_back(d.caption + ": " + d.text);
        return shown;
    }
    static std::vector<std::string> ClockSettings() {
        std::vector<std::string> set;
        for (const auto& t : TheClock().set)
            set.push_back(tk::fake::Describe(t));
        return set;
    }
    static bool Journaled(const std::string& line) {
        const auto& journal = tk::fake::Journal();
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    }

    std::unique_ptr<LoopbackServer> time_;
    std::unique_ptr<LoopbackServer> dayTime_;
};

// The server's count stands for the middle of its second: the clock is set to the next whole
// second when it begins.
TEST_F(SyncRunTest, ASuccessfulRunSetsReportsAsksAndEnds) {
    Serve(TimeAnswer(2024, 1, 15, 11, 59, 59));
    tk::fake::DialogAnswers() = {tk::mrOk, tk::mrNo};
    Form1->Button1Click(&Form1->Button1);

    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-01-15 12:00:00.000"});
    EXPECT_EQ(TheClock().set.at(0).wDayOfWeek, 1);
    EXPECT_EQ(Steps(),
              (std::vector<std::string>{
                  "Button1 disabled", "InternetGetConnectedState(0)",
                  "SetSystemTime 2024-01-15 12:00:00.000", "taskbar notified",
                  "dialog Information: Le PC retardait de 2 heures.\rLa correction a été faite.",
                  "InternetCanHangUp()", std::string("dialog ") + Question, "Button1 enabled"}));
    EXPECT_TRUE(tk::Application->Terminated());
}

TEST_F(SyncRunTest, AClockAlreadyRightIsSetAllTheSame) {
    Serve(TimeAnswer(2024, 1, 15, 10, 0, 7));
    Form1->AskDisconnect = false;
    Form1->Button1Click(nullptr);
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-01-15 10:00:08.000"});
    EXPECT_EQ(Shown(),
              std::vector<std::string>{"Information: Le PC était parfaitement à l'heure !"});
}

TEST_F(SyncRunTest, AFailedTimeQueryLeavesTheClockAndKeepsTheProgramRunning) {
    RefuseTimeQuery();
    Form1->Button1Click(nullptr);
    EXPECT_TRUE(TheClock().set.empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{ConnectionError});
    EXPECT_TRUE(Form1->Button1.Enabled());
    EXPECT_FALSE(tk::Application->Terminated());
    EXPECT_FALSE(Journaled("InternetAutodialHangup(0)"));
}

TEST_F(SyncRunTest, AFailedDaytimeQueryIsAFailedQuery) {
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0)); // no Daytime server: refused
    Form1->CorrigeDate = true;
    Form1->AskDisconnect = false;
    Form1->AutoDisconnect = true;
    Form1->Button1Click(nullptr);
    EXPECT_EQ(time_->Connections(), 1);
    EXPECT_TRUE(TheClock().set.empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{ConnectionError});
    EXPECT_FALSE(Journaled("InternetAutodialHangup(0)")); // a dialled connection stays up
    EXPECT_FALSE(tk::Application->Terminated());
}

TEST_F(SyncRunTest, InSilentModeAFailedQueryShowsNothingAndEnds) {
    RefuseTimeQuery();
    Form1->SilentMode = true;
    Form1->Button1Click(nullptr);
    EXPECT_TRUE(TheClock().set.empty());
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_TRUE(Form1->Button1.Enabled());
    EXPECT_TRUE(tk::Application->Terminated());
}

// A query stage that fails for a reason other than the network still shows the connection
// error, but its diagnostics line says what failed, under its own kind.
struct QueryFailureCase {
    const char* name;
    std::function<void()> fail; // raised from the loop while the Time query waits
    const char* line;
};

void PrintTo(const QueryFailureCase& c, std::ostream* os) {
    *os << c.name;
}

const QueryFailureCase queryFailureCases[] = {
    {"OutOfMemory", [] { throw std::bad_alloc(); },
     "pendulix: requête au serveur: std::bad_alloc [mémoire insuffisante]"},
    {"NoTimer", [] { throw tk::Exception("Aucun timer", "minuterie refusée par le système"); },
     "pendulix: requête au serveur: Aucun timer [minuterie refusée par le système]"},
    {"AnyOtherException", [] { throw std::logic_error("invariant"); },
     "pendulix: requête au serveur: invariant [erreur interne]"},
    {"NotAnException", [] { throw 42; },
     "pendulix: requête au serveur: exception inconnue [erreur interne]"},
};

class QueryFailureTest : public SyncRunTest,
                         public testing::WithParamInterface<QueryFailureCase> {};

TEST_P(QueryFailureTest, ShowsTheConnectionErrorAndTracesWhatFailed) {
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0));
    tk::fake::PendingEvents().push_back(GetParam().fail);
    Form1->Button1Click(nullptr);
    EXPECT_TRUE(TheClock().set.empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{ConnectionError});
    EXPECT_EQ(tk::fake::Diagnostics(), std::vector<std::string>{GetParam().line});
}

INSTANTIATE_TEST_SUITE_P(Table, QueryFailureTest, testing::ValuesIn(queryFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncRunTest, ANetworkFailureIsTracedWithTheQueryStage) {
    RefuseTimeQuery();
    Form1->Button1Click(nullptr);
    ASSERT_EQ(tk::fake::Diagnostics().size(), 1u);
    EXPECT_TRUE(tk::fake::Diagnostics()[0].starts_with("pendulix: requête au serveur: "))
        << tk::fake::Diagnostics()[0];
    EXPECT_EQ(tk::Application->ExitCode, 0); // a run with the window keeps its exit status
}

// How a silent run ends: its exit status, and the one French line that says why.
struct SilentEndCase {
    const char* name;
    enum { ClockSet, AlreadyRight, NoConnection, Unreachable, Refused } way;
    int status;
    const char* line; // the last diagnostics line; nullptr: none
};

void PrintTo(const SilentEndCase& c, std::ostream* os) {
    *os << c.name;
}

const SilentEndCase silentEndCases[] = {
    {"ClockSet", SilentEndCase::ClockSet, 0, nullptr},
    {"AlreadyRight", SilentEndCase::AlreadyRight, 0, nullptr},
    {"NoConnection", SilentEndCase::NoConnection, 2,
     "pendulix: code de sortie 2: Pas de connexion à Internet."},
    {"ServerUnreachable", SilentEndCase::Unreachable, 3,
     "pendulix: code de sortie 3: Le serveur de temps n'a pas pu être joint, ou ses réponses "
     "ont été refusées."},
    {"SettingRefused", SilentEndCase::Refused, 4,
     "pendulix: code de sortie 4: Le système a refusé la mise à l'heure de l'horloge."},
};

class SilentEndTest : public SyncRunTest, public testing::WithParamInterface<SilentEndCase> {};

TEST_P(SilentEndTest, StatusAndLine) {
    const SilentEndCase& c = GetParam();
    Serve(TimeAnswer(2024, 1, 15, c.way == SilentEndCase::AlreadyRight ? 10 : 12, 0, 0));
    if (c.way == SilentEndCase::NoConnection) {
        tk::fake::TheDialUp().connected = false;
        tk::fake::TheDialUp().dialSucceeds = false;
    }
    if (c.way == SilentEndCase::Unreachable)
        RefuseTimeQuery();
    TheClock().refuse = c.way == SilentEndCase::Refused;
    Form1->SilentMode = true;
    Form1->AskDisconnect = false;
    Form1->Button1Click(nullptr);
    EXPECT_TRUE(tk::Application->Terminated());
    EXPECT_EQ(tk::Application->ExitCode, c.status);
    const auto& lines = tk::fake::Diagnostics();
    if (c.line == nullptr) {
        EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.line);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SilentEndTest, testing::ValuesIn(silentEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncRunTest, ARefusedSettingIsReportedAsRefused) {
    Serve(TimeAnswer(2024, 1, 15, 11, 59, 59));
    TheClock().refuse = true;
    tk::fake::DialogAnswers() = {tk::mrOk, tk::mrYes};
    Form1->Button1Click(nullptr);
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-01-15 12:00:00.000"});
    EXPECT_EQ(TheClock().taskbarNotices, 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Erreur: Le PC retardait de 2 heures.\rLa correction a été refusée par "
                           "le système (droits d'administrateur requis).",
                           Question}));
    EXPECT_TRUE(Journaled("InternetAutodialHangup(0)"));
    EXPECT_TRUE(tk::Application->Terminated());
}

TEST_F(SyncRunTest, ARefusalBecauseOfAutomaticSyncSaysSoAndIsLoggedAsRefused) {
    Serve(TimeAnswer(2024, 1, 15, 11, 59, 59));
    TheClock().refuse = true;
    TheClock().refusal = tk::TClockSetting::RefusedAutomaticSync;
    Form1->AskDisconnect = false;
    Form1->LogFile = true;
    Form1->Button1Click(nullptr);
    EXPECT_EQ(TheClock().taskbarNotices, 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Erreur: Le PC retardait de 2 heures.\rLa correction a été refusée par "
                           "le système (la synchronisation automatique de l'heure est active)."});
    ASSERT_EQ(Form1->ListBox1.Items.Count(), 1);
    EXPECT_TRUE(Form1->ListBox1.Items[0].ends_with(" - Correction refusée par le système."))
        << Form1->ListBox1.Items[0];
}

TEST_F(SyncRunTest, TheSettingIsGivenTheReadingItWasComputedAgainst) {
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0));
    Form1->AskDisconnect = false;
    Form1->Button1Click(nullptr);
    ASSERT_EQ(TheClock().readAt.size(), 1u);
    EXPECT_EQ(tk::fake::Describe(TheClock().readAt[0]), "2024-01-15 10:00:00.250");
}

TEST_F(SyncRunTest, AroundMidnightTheNearestDayIsKept) {
    TheClock().now = {2024, 1, 1, 15, 23, 59, 50, 0};
    Serve(TimeAnswer(2024, 1, 16, 0, 0, 4));
    Form1->AskDisconnect = false;
    Form1->Button1Click(nullptr);
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-01-16 00:00:05.000"});
    EXPECT_EQ(TheClock().set.at(0).wDayOfWeek, 2);
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Information: Le PC retardait de 15 secondes.\rLa correction a été "
                           "faite."});
}

TEST_F(SyncRunTest, AFailureAfterTheClockWasSetIsShownAndTheProgramEnds) {
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0));
    tk::fake::DialogAnswers() = {tk::fake::RaiseError};
    Form1->Button1Click(nullptr);
    EXPECT_EQ(ClockSettings().size(), 1u);
    ASSERT_EQ(Dialogs().size(), 2u); // the report, then the error box; no question
    EXPECT_TRUE(Dialogs()[1].errorBox);
    EXPECT_EQ(Dialogs()[1].caption, "Pendulix");
    EXPECT_EQ(Dialogs()[1].text, tk::fake::SimulatedFailureText);
    EXPECT_TRUE(Form1->Button1.Enabled());
    EXPECT_TRUE(tk::Application->Terminated());
}

TEST_F(SyncRunTest, ClosingTheWindowDuringARunLetsItFinishWithoutDialogs) {
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0));
    tk::fake::PendingEvents().push_back([] { Form1->Close(); });
    Form1->Button1Click(nullptr);
    EXPECT_EQ(ClockSettings().size(), 1u); // the run went on
    EXPECT_TRUE(Dialogs().empty());        // every box closed at once as if cancelled
    EXPECT_FALSE(Journaled("InternetAutodialHangup(0)")); // so the question was not a Yes
    EXPECT_FALSE(Form1->Visible());
    EXPECT_TRUE(tk::Application->Terminated());
}

TEST_F(SyncRunTest, ClosingTheWindowDuringAFailingRunStillEndsTheProgram) {
    RefuseTimeQuery();
    tk::fake::PendingEvents().push_back([] { Form1->Close(); });
    Form1->Button1Click(nullptr);
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_TRUE(tk::Application->Terminated());
}

TEST_F(SyncRunTest, WithoutAConnectionTheProgramEndsAtOnce) {
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0));
    tk::fake::TheDialUp().connected = false;
    tk::fake::TheDialUp().dialSucceeds = false;
    Form1->Button1Click(nullptr);
    EXPECT_EQ(time_->Connections(), 0);
    EXPECT_TRUE(TheClock().set.empty());
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_TRUE(tk::Application->Terminated());
}

} // namespace

namespace {

class DateCorrectionRunTest : public SyncRunTest {
protected:
    void Run(tk::SYSTEMTIME clock, const std::string& timeAnswer, const std::string& reply) {
        TheClock().now = clock;
        Serve(timeAnswer, reply);
        Form1->CorrigeDate = true;
        Form1->AskDisconnect = false;
        Form1->Button1Click(nullptr);
    }
};

TEST_F(DateCorrectionRunTest, ADayAhead) {
    // NIST's line agrees with the count: the count's own date stands.
    Run({2024, 1, 2, 16, 12, 0, 1, 0}, TimeAnswer(2024, 1, 15, 11, 59, 55),
        "60324 24-01-15 12:00:00 00 0 0 50.0 UTC(NIST) *\r\n");
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-01-15 12:00:01.000"});
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Information: Le PC avançait de 1 jour.\rLa correction a été faite."});
}

TEST_F(DateCorrectionRunTest, DaysHoursAndSecondsBehind) {
    Run({2024, 3, 4, 7, 7, 0, 0, 0}, TimeAnswer(2024, 3, 10, 11, 59, 58), "24-03-10 12:00:02\r\n");
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-03-10 12:00:03.000"});
    EXPECT_EQ(TheClock().set.at(0).wDayOfWeek, 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Information: Le PC retardait de 3 jours 5 heures "
                                                "3 secondes.\rLa correction a été faite."});
}

} // namespace

namespace {

using namespace std::chrono_literals;
using tk::MonotonicClock;

// The value set, and when, for servers that take their time. The monotonic clock is driven: a
// client's OnConnect moves it on by the time its server takes from the connection to the
// answer (the server reads its clock halfway). The clock's reading does not move.
struct TimingCase {
    const char* name;
    tk::SYSTEMTIME clock;
    std::string timeAnswer;
    std::chrono::milliseconds roundTrip; // the Time connection established → its answer
    const char* dayTimeReply;            // nullptr: CorrigeDate off
    std::chrono::milliseconds dayTimeTakes;
    const char* value;                  // asked of the clock
    std::chrono::milliseconds setAfter; // from the Time connection to the setting
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr tk::SYSTEMTIME Morning = {2024, 1, 1, 15, 10, 0, 0, 250};

const TimingCase timingCases[] = {
    {"FreshAnswer", Morning, TimeAnswer(2024, 1, 15, 12, 0, 0), 0ms, nullptr, 0ms,
     "2024-01-15 12:00:01.000", 500ms},
    {"RoundTripOfEightTenths", Morning, TimeAnswer(2024, 1, 15, 12, 0, 0), 800ms, nullptr, 0ms,
     "2024-01-15 12:00:01.000", 900ms},
    {"EstimateJustBeforeAWholeSecond", Morning, TimeAnswer(2024, 1, 15, 12, 0, 0), 998ms, nullptr,
     0ms, "2024-01-15 12:00:01.000", 999ms},
    {"EstimateJustAfterAWholeSecond", Morning, TimeAnswer(2024, 1, 15, 12, 0, 0), 1002ms, nullptr,
     0ms, "2024-01-15 12:00:02.000", 2001ms},
    // The Daytime query starts 4.5 s after the Time query; its answer comes 3 s later still:
    // the answer to the Time query is then 7.5 s old, and counted so.
    {"DaytimeAnswerThreeSecondsLate", Morning, TimeAnswer(2024, 1, 15, 12, 0, 0), 0ms,
     "24-01-15 12:00:07\r\n", 3000ms, "2024-01-15 12:00:08.000", 7500ms},
    {"AcrossMidnight",
     {2024, 1, 1, 15, 23, 59, 58, 0},
     TimeAnswer(2024, 1, 15, 23, 59, 59),
     0ms,
     nullptr,
     0ms,
     "2024-01-16 00:00:00.000",
     500ms},
    // The server's Daytime answer was read before midnight, the clock set after it.
    {"AcrossMidnightWithTheDate",
     {2024, 1, 0, 14, 23, 59, 58, 0},
     TimeAnswer(2024, 1, 15, 23, 59, 55),
     0ms,
     "24-01-15 23:59:59\r\n",
     0ms,
     "2024-01-16 00:00:00.000",
     4500ms},
    {"AcrossThe2036Rollover",
     {2036, 2, 4, 7, 6, 28, 10, 0},
     TimeAnswer(2036, 2, 7, 6, 28, 15),
     0ms,
     nullptr,
     0ms,
     "2036-02-07 06:28:16.000",
     500ms},
    {"AfterThe2036RolloverWithTheDate",
     {2036, 2, 4, 7, 6, 28, 10, 0},
     TimeAnswer(2036, 2, 7, 6, 28, 16),
     400ms,
     "36-02-07 06:28:20\r\n",
     0ms,
     "2036-02-07 06:28:21.000",
     4700ms},
};

class RunTimingTest : public SyncRunTest, public testing::WithParamInterface<TimingCase> {};

TEST_P(RunTimingTest, ValueAndInstant) {
    const TimingCase& c = GetParam();
    TheClock().now = c.clock;
    Serve(c.timeAnswer, c.dayTimeReply != nullptr ? c.dayTimeReply : "");
    Form1->CorrigeDate = c.dayTimeReply != nullptr;
    Form1->AskDisconnect = false;
    MonotonicClock::time_point timeConnected{};
    Form1->NMTime1.OnConnect = [&](tk::TObject*) {
        timeConnected = MonotonicClock::now();
        tk::fake::AdvanceMonotonicClock(c.roundTrip);
    };
    Form1->NMDayTime1.OnConnect = [&](tk::TObject*) {
        tk::fake::AdvanceMonotonicClock(c.dayTimeTakes);
    };
    Form1->Button1Click(nullptr);

    EXPECT_EQ(ClockSettings(), std::vector<std::string>{c.value});
    ASSERT_EQ(TheClock().setAt.size(), 1u);
    EXPECT_EQ(TheClock().setAt[0] - timeConnected, c.setAfter);
    EXPECT_EQ(TheClock().set[0].wMilliseconds, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RunTimingTest, testing::ValuesIn(timingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A loop held up while the run waits for the whole second (a window being dragged) must not
// leave the clock set to a second long gone: the run aims at a later one.
TEST_F(SyncRunTest, AWaitForTheSecondThatEndsLateAimsAtALaterOne) {
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0));
    Form1->AskDisconnect = false;
    MonotonicClock::time_point timeConnected{};
    Form1->NMTime1.OnConnect = [&](tk::TObject*) { timeConnected = MonotonicClock::now(); };
    bool held = false;
    // The query is over when its connection goes; the run's next wait is for the second.
    Form1->NMTime1.OnDisconnect = [&](tk::TObject*) {
        if (!held)
            tk::fake::PendingEvents().push_back([] { tk::fake::AdvanceMonotonicClock(3s); });
        held = true;
    };
    Form1->Button1Click(nullptr);
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-01-15 12:00:04.000"});
    ASSERT_EQ(TheClock().setAt.size(), 1u);
    EXPECT_EQ(TheClock().setAt[0] - timeConnected, 3500ms);
}

using QuerySpacingTest = SyncRunTest;

// 4 s as the server's operator asks, and a quarter second for the network's jitter.
constexpr auto Spacing = 4250ms;
// The Daytime query: half a second off the Time query's second.
constexpr auto DaytimeDelay = 4500ms;

TEST_F(QuerySpacingTest, TheDaytimeQueryStartsFourAndAHalfSecondsAfterTheTimeQuery) {
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0), "24-01-15 12:00:04\r\n");
    Form1->CorrigeDate = true;
    Form1->AskDisconnect = false;
    Form1->NMTime1.OnConnect = [](tk::TObject*) { tk::fake::AdvanceMonotonicClock(300ms); };
    Form1->Button1Click(nullptr);
    ASSERT_EQ(time_->Connections(), 1);
    ASSERT_EQ(dayTime_->Connections(), 1);
    const auto timeStart = Form1->NMTime1.ConnectionStartedAt();
    const auto dayTimeStart = Form1->NMDayTime1.ConnectionStartedAt();
    ASSERT_TRUE(timeStart && dayTimeStart);
    EXPECT_EQ(*dayTimeStart - *timeStart, DaytimeDelay);
    // Waiting, the run kept the loop going with the button disabled.
    EXPECT_TRUE(Journaled("ProcessMessages"));
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-01-15 12:00:05.000"});
}

TEST_F(QuerySpacingTest, ANewClickWaitsForTheRestOfTheFourSeconds) {
    RefuseTimeQuery();
    Form1->Button1Click(nullptr); // fails at its 300 ms time limit
    const auto first = Form1->NMTime1.ConnectionStartedAt();
    ASSERT_TRUE(first);
    ASSERT_TRUE(Form1->Button1.Enabled());
    tk::fake::AdvanceMonotonicClock(1s); // the person reads the error and clicks again

    bool disabledWhileWaiting = false;
    tk::fake::PendingEvents().push_back([&] { disabledWhileWaiting = !Form1->Button1.Enabled(); });
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0));
    Form1->Button1Click(nullptr);
    const auto second = Form1->NMTime1.ConnectionStartedAt();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second - *first, Spacing);
    EXPECT_TRUE(disabledWhileWaiting);
    EXPECT_EQ(time_->Connections(), 1);
    EXPECT_EQ(ClockSettings().size(), 1u);
}

TEST_F(QuerySpacingTest, AClickLongAfterTheLastQueryDoesNotWait) {
    RefuseTimeQuery();
    Form1->Button1Click(nullptr);
    tk::fake::AdvanceMonotonicClock(10s);
    Serve(TimeAnswer(2024, 1, 15, 12, 0, 0));
    const auto click = MonotonicClock::now();
    Form1->Button1Click(nullptr);
    const auto second = Form1->NMTime1.ConnectionStartedAt();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, click);
}

} // namespace

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using tk::MonotonicClock;

// Two readings of one server: its Time count, then its NIST Daytime line 4.5 s later. The
// server's true clock runs from `server` at the click; each answer is what that clock said
// half way through its round trip (a client's OnConnect moves the driven monotonic clock on by
// the round trip), NIST's line advanced by msADV as NIST does.
struct ReadingsCase {
    std::string name;
    sys_time<milliseconds> server; // the server's true time at the click
    milliseconds timeTrip = 0ms;
    milliseconds dayTimeTrip = 0ms;
    const char* advance = "0.0";   // msADV as written; "" leaves it out
    milliseconds advancedBy = 0ms; // how far the line is named ahead of the server's clock
    int health = 0;
    seconds lineOff = 0s;        // the line (MJD and date) lies by this much
    days mjdOff = days{0};       // the MJD alone lies by this much
    bool leapSecond = false;     // the line names 00:00:00 as the day before's 23:59:60
    const char* reply = nullptr; // a whole reply of another shape
};

void PrintTo(const ReadingsCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr sys_days MjdEpoch = 1858y / November / 17;

std::string Two(long v) {
    const std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

std::string NistLine(const ReadingsCase& c, sys_time<microseconds> read) {
    sys_seconds named = floor<seconds>(read + c.advancedBy) + c.lineOff;
    sys_days day = floor<days>(named);
    auto sinceMidnight = named - day;
    if (c.leapSecond) { // 00:00:00 written as the last second of the day before
        day -= days{1};
        sinceMidnight += days{1};
    }
    const year_month_day ymd{day};
    const long secondOfDay = static_cast<long>(duration_cast<seconds>(sinceMidnight).count());
    std::string line = "\n" + std::to_string((day - MjdEpoch + c.mjdOff).count()) + " " +
                       Two(int{ymd.year()} % 100) + "-" + Two(unsigned{ymd.month()}) + "-" +
                       Two(unsigned{ymd.day()}) + " " + Two(secondOfDay / 3600) + ":" +
                       Two(secondOfDay / 60 % 60) + ":" + Two(secondOfDay % 60) + " 00 0 " +
                       std::to_string(c.health) + " ";
    if (*c.advance != '\0')
        line += std::string(c.advance) + " ";
    return line + "UTC(NIST) *\n";
}

std::string TimeAnswerAt(sys_time<microseconds> read) {
    const year_month_day ymd{floor<days>(read)};
    const hh_mm_ss<seconds> tod{floor<seconds>(read - floor<days>(read))};
    return TimeAnswer(int{ymd.year()}, unsigned{ymd.month()}, unsigned{ymd.day()},
                      static_cast<unsigned>(tod.hours().count()),
                      static_cast<unsigned>(tod.minutes().count()),
                      static_cast<unsigned>(tod.seconds().count()));
}

constexpr sys_seconds Noon = sys_days{2024y / January / 15} + 12h;

class TwoReadingsTest : public SyncRunTest {
protected:
    // One run with CorrigeDate; the clock reads a day that is not the server's.
    void Run(const ReadingsCase& c) {
        TheClock().now = {2024, 1, 3, 10, 8, 30, 0, 0};
        click_ = MonotonicClock::now();
        const auto truthAt = [server = c.server, click = click_](MonotonicClock::time_point t) {
            return sys_time<microseconds>{server} + (t - click);
        };
        const auto timeRead = truthAt(click_ + c.timeTrip / 2);
        const auto dayTimeRead = truthAt(click_ + 4500ms + c.dayTimeTrip / 2);
        Serve(TimeAnswerAt(timeRead), c.reply ? c.reply : NistLine(c, dayTimeRead));
        Form1->CorrigeDate = true;
        Form1->AskDisconnect = false;
        Form1->LogFile = true;
        Form1->NMTime1.OnConnect = [&](tk::TObject*) {
            tk::fake::AdvanceMonotonicClock(c.timeTrip);
        };
        Form1->NMDayTime1.OnConnect = [&](tk::TObject*) {
            tk::fake::AdvanceMonotonicClock(c.dayTimeTrip);
        };
        Form1->Button1Click(nullptr);
        ASSERT_EQ(Form1->NMTime1.ConnectionStartedAt(), click_);
        ASSERT_EQ(Form1->NMDayTime1.ConnectionStartedAt(), click_ + 4500ms);
        truth_ = truthAt;
    }
    // The value asked of the clock against the server's true time at that instant.
    microseconds Error() const {
        return tk::InstantOf(TheClock().set.at(0)) - truth_(TheClock().setAt.at(0));
    }
    // What the Time count alone would have the server's time be at the setting.
    sys_time<microseconds> TimeAloneAt(const ReadingsCase& c) const {
        const auto read = click_ + c.timeTrip / 2;
        return floor<seconds>(truth_(read)) + 500ms + (TheClock().setAt.at(0) - read);
    }
    void ExpectRefused() {
        EXPECT_TRUE(TheClock().set.empty());
        EXPECT_EQ(Shown(), std::vector<std::string>{ConnectionError});
        EXPECT_TRUE(Form1->Button1.Enabled());
        EXPECT_FALSE(tk::Application->Terminated());
        EXPECT_EQ(Form1->ListBox1.Items.Count(), 0);
        ASSERT_EQ(tk::fake::Diagnostics().size(), 1u);
        EXPECT_NE(tk::fake::Diagnostics()[0].find("réponses refusées"), std::string::npos)
            << tk::fake::Diagnostics()[0];
    }

    MonotonicClock::time_point click_{};
    std::function<sys_time<microseconds>(MonotonicClock::time_point)> truth_;
};

std::vector<ReadingsCase> PhaseSweep() {
    std::vector<ReadingsCase> rows;
    for (const int trip : {0, 120})
        for (const int phase : {0, 10, 250, 490, 500, 510, 750, 990}) {
            ReadingsCase c{"Phase" + std::to_string(phase) + "msTrip" + std::to_string(trip),
                           Noon + milliseconds{phase}};
            c.timeTrip = c.dayTimeTrip = milliseconds{trip};
            rows.push_back(c);
        }
    return rows;
}

class PhaseSweepTest : public TwoReadingsTest, public testing::WithParamInterface<ReadingsCase> {};

// One reading alone is off by up to 500 ms; the two together by at most 250 ms.
TEST_P(PhaseSweepTest, LandsWithinAQuarterSecondOfTheTruth) {
    const ReadingsCase& c = GetParam();
    Run(c);
    ASSERT_EQ(TheClock().set.size(), 1u);
    EXPECT_LE(abs(Error()), 250ms + c.timeTrip / 2) << "error " << Error().count() << " us";
    EXPECT_EQ(TheClock().set[0].wMilliseconds, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PhaseSweepTest, testing::ValuesIn(PhaseSweep()),
                         [](const auto& info) { return info.param.name; });

// Rows where the answers agree and the clock is set: within a quarter second of the truth, on
// the server's date.
const ReadingsCase agreedCases[] = {
    {"AcrossMidnight", sys_days{2024y / January / 15} + 23h + 59min + 57s + 300ms},
    {"LeapSecond", sys_days{2016y / December / 31} + 23h + 59min + 55s + 600ms, 0ms, 0ms, "0.0",
     0ms, 0, 0s, days{0}, true},
    {"AcrossThe2036Rollover", sys_days{2036y / February / 7} + 6h + 28min + 13s + 200ms},
    {"AdvancedByFiftyMilliseconds", Noon + 700ms, 40ms, 40ms, "50.0", 50ms},
    {"TwoSpacesBeforeMsAdv", Noon + 200ms, 0ms, 0ms, " 50.0", 50ms},
    // min(500 ms, 1.5 x 100 ms + 50 ms) = 200 ms: still used.
    {"DaytimeTripAtTheGate", Noon + 900ms, 100ms, 200ms},
};

class AgreedReadingsTest : public TwoReadingsTest,
                           public testing::WithParamInterface<ReadingsCase> {};

TEST_P(AgreedReadingsTest, SetWithinAQuarterSecond) {
    const ReadingsCase& c = GetParam();
    Run(c);
    ASSERT_EQ(TheClock().set.size(), 1u);
    EXPECT_LE(abs(Error()), 250ms + c.timeTrip / 2) << "error " << Error().count() << " us";
    EXPECT_TRUE(tk::fake::Diagnostics().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, AgreedReadingsTest, testing::ValuesIn(agreedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows where the server's answers are refused: the outcomes of a server that did not answer.
const ReadingsCase refusedCases[] = {
    {"FortyYearsOff", Noon + 300ms, 0ms, 0ms, "0.0", 0ms, 0,
     sys_days{2064y / January / 15} - sys_days{2024y / January / 15}},
    {"ThreeSecondsOff", Noon + 300ms, 0ms, 0ms, "0.0", 0ms, 0, 3s},
    {"HealthOne", Noon + 300ms, 0ms, 0ms, "0.0", 0ms, 1},
    {"HealthTwo", Noon + 300ms, 0ms, 0ms, "0.0", 0ms, 2},
    {"MjdNotTheDate", Noon + 300ms, 0ms, 0ms, "0.0", 0ms, 0, 0s, days{1}},
    // A late answer leaves more room, not forty years.
    {"LateAndFortyYearsOff", Noon + 300ms, 0ms, 3000ms, "0.0", 0ms, 0,
     sys_days{2064y / January / 15} - sys_days{2024y / January / 15}},
    // A 2 s round trip widens the 2 s by 1 s only.
    {"FourSecondsOffWithinALongTrip", Noon + 300ms, 0ms, 2000ms, "0.0", 0ms, 0, 4s},
};

class RefusedReadingsTest : public TwoReadingsTest,
                            public testing::WithParamInterface<ReadingsCase> {};

TEST_P(RefusedReadingsTest, NotSet) {
    Run(GetParam());
    ExpectRefused();
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedReadingsTest, testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows where the Time count is used alone: exactly the value and instant it gives by itself.
const ReadingsCase timeAloneCases[] = {
    {"DaytimeAnswerThreeSecondsLate", Noon + 300ms, 0ms, 3000ms},
    // 3 s off, within 2 s and half the 3 s round trip, in which the server read its clock
    // anywhere: agreed, and too slow to add anything.
    {"LateAndThreeSecondsOff", Noon + 300ms, 0ms, 3000ms, "0.0", 0ms, 0, 3s},
    // min(500 ms, 1.5 x 100 ms + 50 ms) = 200 ms
    {"DaytimeTripJustOverTheGate", Noon + 300ms, 100ms, 201ms},
    {"DaytimeTripOverHalfASecond", Noon + 300ms, 600ms, 501ms},
    // 1.9 s off: agreed, but the two windows do not meet.
    {"WindowsApartButAgreed", Noon + 300ms, 0ms, 0ms, "0.0", -1100ms},
};

class TimeAloneTest : public TwoReadingsTest, public testing::WithParamInterface<ReadingsCase> {};

TEST_P(TimeAloneTest, TheTimeCountAlone) {
    const ReadingsCase& c = GetParam();
    Run(c);
    ASSERT_EQ(TheClock().set.size(), 1u);
    EXPECT_EQ(tk::InstantOf(TheClock().set[0]), TimeAloneAt(c));
}

INSTANTIATE_TEST_SUITE_P(Table, TimeAloneTest, testing::ValuesIn(timeAloneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoReadingsTest, ALineOfAnotherShapeKeepsTheTimeCountAndTheDateRules) {
    const ReadingsCase c{"Inetd", Noon + 300ms,           0ms, 0ms, "0.0", 0ms, 0, 0s, days{0},
                         false,   "24-01-10 12:00:04\r\n"};
    Run(c);
    ASSERT_EQ(TheClock().set.size(), 1u);
    // The Time count's instant, on the reply's date by the date rules.
    EXPECT_EQ(tk::InstantOf(TheClock().set[0]), TimeAloneAt(c) - days{5});
}

// The same line with msADV 50.0, 0.0 or none: 50 ms moves the Daytime reading's window, so the
// estimate, the centre of where the two windows meet, moves by half of it (only the Daytime
// edge of the meeting moves). The server is at 12:00:00.300 at the click; the Time window is
// [12:00:00, 12:00:01), the Daytime one half a second earlier.
struct AdvanceCase {
    std::string name;
    const char* advance;
    milliseconds estimate; // the server's time at the click, past noon
};

void PrintTo(const AdvanceCase& c, std::ostream* os) {
    *os << c.name;
}

const AdvanceCase advanceCases[] = {
    {"Zero", "0.0", 250ms},
    {"Fifty", "50.0", 225ms},
    {"None", "", 250ms},
    // Only 0 <= msADV < 1000 counts.
    {"AThousand", "1000.0", 250ms},
    {"Negative", "-50.0", 250ms},
};

class MsAdvTest : public TwoReadingsTest, public testing::WithParamInterface<AdvanceCase> {};

TEST_P(MsAdvTest, MovesTheDaytimeWindow) {
    ReadingsCase c{"", Noon + 300ms};
    c.advance = GetParam().advance;
    Run(c);
    ASSERT_EQ(TheClock().set.size(), 1u);
    const auto estimateAtClick = tk::InstantOf(TheClock().set[0]) - (TheClock().setAt[0] - click_);
    EXPECT_EQ(estimateAtClick, Noon + GetParam().estimate);
}

INSTANTIATE_TEST_SUITE_P(Table, MsAdvTest, testing::ValuesIn(advanceCases),
                         [](const auto& info) { return info.param.name; });

} // namespace
