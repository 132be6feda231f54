// The socket-notification state machine of the POSIX loops, fed scripted readiness and system
// answers: what each report becomes, phase by phase.
#include "platform/posix/SocketNotifications.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <vector>

namespace {

using tk::SocketEvent;
using tk::posix::SocketPhase;
using tk::posix::SocketWatches;

// One call to the watch's handler. The defaulted == lets a whole sequence of calls be compared in
// one EXPECT_EQ.
struct Notice {
    SocketEvent event;
    int error;
    bool operator==(const Notice&) const = default;
};

// The system's answers, as a test sets them.
class ScriptedProbe : public tk::posix::SocketProbe {
public:
    // The connect result ConnectOutcome reports: 0 for success, else an errno such as
    // ECONNREFUSED.
    int outcome = 0;
    // Peek's return: above 0 means data waits, 0 means the peer closed, and -1 comes with
    // peekError. The default of 1 makes a readable socket hold data unless a test changes it.
    long peeked = 1;
    int peekError = 0;
    // The handle is ignored: every socket gets the same scripted answer.
    int ConnectOutcome(tk::SocketHandle) const override { return outcome; }
    long Peek(tk::SocketHandle, int& error) const override {
        error = peekError;
        return peeked;
    }
};

// Only a number: no descriptor is opened, and the probe answers for it.
constexpr tk::SocketHandle Socket = 7;

class SocketNotifications : public testing::Test {
protected:
    SocketNotifications() {
        // The generation Watch returns is passed back with every report, so that reports meant for
        // an earlier watch of the same number can be ignored.
        generation = watches.Watch(Socket, [this](SocketEvent event, int error) {
            seen.push_back({event, error});
        });
    }
    // Brings the watch to Open, forgetting what that told.
    void Open() {
        // A started connect followed by writability takes the watch from Connecting to Open,
        // telling Connect and Write. Both notices are cleared here.
        watches.ConnectStarted(Socket);
        watches.Writable(Socket, generation);
        seen.clear();
    }
    SocketPhase Phase() const {
        // PhaseOf answers false when the socket and generation are not watched. The EXPECT then
        // fails the test, and the default phase is returned.
        SocketPhase phase{};
        EXPECT_TRUE(watches.PhaseOf(Socket, generation, phase));
        return phase;
    }

    // Declared before watches, so it is already built when watches is constructed with a reference
    // to it.
    ScriptedProbe probe;
    SocketWatches watches{probe};
    unsigned generation = 0;
    std::vector<Notice> seen;
};

TEST_F(SocketNotifications, NothingIsWatchedBeforeAConnectionStarts) {
    // poll() calls a fresh socket hung up: that must not read as a close.
    EXPECT_FALSE(tk::posix::InterestOf(Phase()).readable);
    EXPECT_FALSE(tk::posix::InterestOf(Phase()).writable);
    EXPECT_FALSE(watches.Readable(Socket, generation, true));
    EXPECT_FALSE(watches.Writable(Socket, generation));
    EXPECT_TRUE(seen.empty());
}

TEST_F(SocketNotifications, ConnectedThenWritable) {
    ASSERT_TRUE(watches.ConnectStarted(Socket));
    EXPECT_TRUE(tk::posix::InterestOf(Phase()).writable);
    // Writable returns true because it told something: Connect with error 0, then Write.
    EXPECT_TRUE(watches.Writable(Socket, generation));
    EXPECT_EQ(seen, (std::vector<Notice>{{SocketEvent::Connect, 0}, {SocketEvent::Write, 0}}));
    EXPECT_EQ(Phase(), SocketPhase::Open);
    // Once Open, the watch also asks for readability, which it did not do while Connecting.
    EXPECT_TRUE(tk::posix::InterestOf(Phase()).readable);
    // The outcome is told once.
    EXPECT_FALSE(watches.Writable(Socket, generation));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(SocketNotifications, RefusalIsOneConnectWithItsError) {
    probe.outcome = ECONNREFUSED;
    watches.ConnectStarted(Socket);
    watches.Writable(Socket, generation);
    EXPECT_EQ(seen, (std::vector<Notice>{{SocketEvent::Connect, ECONNREFUSED}}));
    // A refusal ends the watch at once: no Write is told, and a later readable report is ignored.
    EXPECT_EQ(Phase(), SocketPhase::Done);
    EXPECT_FALSE(watches.Readable(Socket, generation, true));
}

TEST_F(SocketNotifications, OneAttemptPerSocket) {
    ASSERT_TRUE(watches.ConnectStarted(Socket));
    // ConnectStarted succeeds only from Idle. A second start while Connecting, or once Open,
    // returns false.
    EXPECT_FALSE(watches.ConnectStarted(Socket));
    watches.Writable(Socket, generation);
    EXPECT_FALSE(watches.ConnectStarted(Socket));
    EXPECT_EQ(Phase(), SocketPhase::Open);
    // A peek of 0 reads as the peer having closed, which takes the watch to Done.
    probe.peeked = 0;
    watches.Readable(Socket, generation, false);
    // Over: a later start must not wake a watch whose outcome was told.
    EXPECT_FALSE(watches.ConnectStarted(Socket));
    EXPECT_EQ(Phase(), SocketPhase::Done);
    EXPECT_FALSE(watches.Writable(Socket, generation));
}

TEST_F(SocketNotifications, NoSecondOutcomeAfterARefusal) {
    probe.outcome = ECONNREFUSED;
    watches.ConnectStarted(Socket);
    watches.Writable(Socket, generation);
    EXPECT_FALSE(watches.ConnectStarted(Socket));
    EXPECT_FALSE(watches.Writable(Socket, generation));
    EXPECT_EQ(seen, (std::vector<Notice>{{SocketEvent::Connect, ECONNREFUSED}}));
}

TEST_F(SocketNotifications, AStartOnASocketNotWatchedChangesNothing) {
    // A socket number that was never watched: the start is refused.
    EXPECT_FALSE(watches.ConnectStarted(Socket + 1));
}

struct ReadCase {
    const char* name;
    long peeked;
    int peekError;
    // Passed as Readable's hung-up flag, as the loop would report a hang-up from poll().
    bool hungUp;
    // The notices expected from this one report. Their absence means Readable returns false.
    std::vector<Notice> told;
    SocketPhase phase;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// A hang-up changes only the EAGAIN case: SpuriousWakeUp tells nothing, while
// HungUpWithNothingToRead tells Close 0. With data waiting, Read is told first and the watch stays
// Open.
const ReadCase readCases[] = {
    {"DataWaits", 1, 0, false, {{SocketEvent::Read, 0}}, SocketPhase::Open},
    {"DataBeforeTheHangUp", 1, 0, true, {{SocketEvent::Read, 0}}, SocketPhase::Open},
    {"PeerClosed", 0, 0, false, {{SocketEvent::Close, 0}}, SocketPhase::Done},
    {"ConnectionReset",
     -1,
     ECONNRESET,
     false,
     {{SocketEvent::Close, ECONNRESET}},
     SocketPhase::Done},
    // A signal during the look says nothing of the connection: readiness comes back.
    {"InterruptedLook", -1, EINTR, false, {}, SocketPhase::Open},
    {"InterruptedLookWhileHungUp", -1, EINTR, true, {}, SocketPhase::Open},
    {"SpuriousWakeUp", -1, EAGAIN, false, {}, SocketPhase::Open},
    {"HungUpWithNothingToRead", -1, EAGAIN, true, {{SocketEvent::Close, 0}}, SocketPhase::Done},
};

class ReadinessOfAnOpenSocket : public SocketNotifications,
                                public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadinessOfAnOpenSocket, Tells) {
    const ReadCase& c = GetParam();
    // Every row starts from Open with nothing seen, so the row's report is the only one that
    // counts.
    Open();
    probe.peeked = c.peeked;
    probe.peekError = c.peekError;
    EXPECT_EQ(watches.Readable(Socket, generation, c.hungUp), !c.told.empty());
    EXPECT_EQ(seen, c.told);
    EXPECT_EQ(Phase(), c.phase);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadinessOfAnOpenSocket, testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketNotifications, CloseIsToldOnce) {
    Open();
    probe.peeked = 0;
    watches.Readable(Socket, generation, true);
    // The watch is Done after the first close, so a repeated hang-up tells nothing and returns
    // false.
    EXPECT_FALSE(watches.Readable(Socket, generation, true));
    EXPECT_EQ(seen, (std::vector<Notice>{{SocketEvent::Close, 0}}));
}

TEST_F(SocketNotifications, AHandlerThatUnwatchesHearsNoMore) {
    // Watching the same socket again replaces the fixture's handler, and a new generation comes
    // back.
    generation = watches.Watch(Socket, [this](SocketEvent event, int error) {
        seen.push_back({event, error});
        watches.Unwatch(Socket); // destroys the handler that is running
    });
    watches.ConnectStarted(Socket);
    // Writable still returns true, because Connect was told before the handler removed the watch.
    EXPECT_TRUE(watches.Writable(Socket, generation));
    // Connect was told; Write, due next, is not.
    EXPECT_EQ(seen, (std::vector<Notice>{{SocketEvent::Connect, 0}}));
    // All() lists the current watches; after the Unwatch inside the handler it is empty.
    EXPECT_TRUE(watches.All().empty());
}

TEST_F(SocketNotifications, ReportsForAnEarlierSocketOfTheSameNumberAreIgnored) {
    watches.ConnectStarted(Socket);
    // The old watch's generation, kept so that a late report for it can be sent after re-watching.
    const unsigned old = generation;
    watches.Unwatch(Socket);
    generation = watches.Watch(Socket, [this](SocketEvent event, int error) {
        seen.push_back({event, error});
    });
    EXPECT_NE(generation, old);
    // The report carries the old generation, so it is ignored even though the socket number
    // matches.
    EXPECT_FALSE(watches.Writable(Socket, old));
    EXPECT_TRUE(seen.empty());
    // The new watch starts Idle, untouched by the connect started on the old one.
    EXPECT_EQ(Phase(), SocketPhase::Idle);
}

TEST_F(SocketNotifications, ThePhaseChangesBeforeTheHandlerHears) {
    std::vector<SocketPhase> phases;
    // Called with the socket, the generation and the new phase on each change, so the list below
    // mixes changes with what the handler saw.
    watches.OnPhaseChange = [&](tk::SocketHandle, unsigned, SocketPhase phase) {
        phases.push_back(phase);
    };
    watches.Watch(Socket, [&](SocketEvent, int) {
        SocketPhase now{};
        // The generation is read from All(), where the watch made just above is the only entry.
        watches.PhaseOf(Socket, watches.All().front().generation, now);
        phases.push_back(now);
    });
    watches.ConnectStarted(Socket);
    watches.Writable(Socket, watches.All().front().generation);
    // Connecting; Open before Connect is told, and still Open for Write.
    EXPECT_EQ(phases, (std::vector<SocketPhase>{SocketPhase::Connecting, SocketPhase::Open,
                                                SocketPhase::Open, SocketPhase::Open}));
}

} // namespace
