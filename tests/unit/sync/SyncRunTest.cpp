#include "sync/SyncRun.h"

#include "support/LoopbackServer.h"
#include "support/ProgramFixture.h"
#include "support/TimeAnswer.h"

#include <algorithm>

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
    Run({2024, 1, 2, 16, 12, 0, 0, 0}, TimeAnswer(2024, 1, 15, 11, 59, 55),
        "60324 24-01-15 12:00:00 00 0 0 50.0 UTC(NIST) *\r\n");
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{"2024-01-15 12:00:00.000"});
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
    // The Daytime query starts 4.25 s after the Time query; its answer comes 3 s later still:
    // the answer to the Time query is then 7.25 s old, and counted so.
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

TEST_F(QuerySpacingTest, TheDaytimeQueryStartsFourSecondsAfterTheTimeQuery) {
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
    EXPECT_EQ(*dayTimeStart - *timeStart, Spacing);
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
