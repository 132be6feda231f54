// Socket notifications on a POSIX backend's loop with real loopback sockets: built into the
// fake backend's unit tests (its poll() loop) and into the qt tests (Qt's notifiers), so both
// loops are held to the same order of events.
#include "platform/Forms.h"
#include "platform/MessageLoop.h"
#include "platform/Sockets.h"
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

struct Notice {
    tk::SocketEvent event;
    int error;
    bool operator==(const Notice&) const = default;
};

// Runs the loop until `done` holds, or at most `ms` milliseconds; false when time ran out.
template <class Done> bool RunFor(unsigned ms, Done done) {
    bool expired = false;
    const tk::TimerId bound = tk::StartTimer(ms, [&] { expired = true; });
    EXPECT_NE(bound, 0u);
    while (!done() && !expired) {
        tk::Application->ProcessMessages();
        if (!done() && !expired)
            tk::Application->WaitMessage();
    }
    tk::StopTimer(bound);
    return !expired;
}

// A port that was just released: nothing listens there.
std::uint16_t ClosedPort() {
    LoopbackServer closed("");
    return static_cast<std::uint16_t>(closed.Port());
}

// One socket watched on the loop, its notifications recorded; a Read takes `chunk` bytes.
class WatchedSocket {
public:
    explicit WatchedSocket(int chunk = 64) {
        int error = 0;
        socket_ = tk::OpenTcpSocket(tk::TAddressFamily::IPv4, error);
        EXPECT_NE(socket_, tk::InvalidSocket) << error;
        tk::WatchSocket(socket_, [this, chunk](tk::SocketEvent event, int error) {
            seen.push_back({event, error});
            if (event == tk::SocketEvent::Read) {
                char buffer[64];
                int readError = 0;
                tk::Receive(socket_, buffer, chunk, readError);
            }
        });
    }
    ~WatchedSocket() {
        tk::UnwatchSocket(socket_);
        tk::CloseSocket(socket_);
    }
    WatchedSocket(const WatchedSocket&) = delete;
    WatchedSocket& operator=(const WatchedSocket&) = delete;

    int Connect(std::uint16_t port) {
        tk::TInetAddress loopback;
        EXPECT_TRUE(tk::ParseAddressLiteral("127.0.0.1", loopback));
        return tk::StartConnect(socket_, loopback, port);
    }
    // Until the connection has ended (refused, or closed by the peer).
    bool RunToTheEnd() {
        return RunFor(5000, [this] {
            for (const Notice& n : seen) {
                if (n.event == tk::SocketEvent::Close)
                    return true;
            }
            return !seen.empty() && seen.back().event == tk::SocketEvent::Connect &&
                   seen.back().error != 0;
        });
    }

    std::vector<Notice> seen;

private:
    tk::SocketHandle socket_ = tk::InvalidSocket;
};

using E = tk::SocketEvent;

TEST(LoopSockets, AFreshSocketReportsNothing) {
    // poll() calls a socket without a connection hung up; that is no close.
    WatchedSocket s;
    EXPECT_FALSE(RunFor(200, [&] { return !s.seen.empty(); }));
    EXPECT_TRUE(s.seen.empty());
}

TEST(LoopSockets, AnAnswerThenTheClose) {
    LoopbackServer server("0123456789");
    WatchedSocket s;
    ASSERT_EQ(s.Connect(static_cast<std::uint16_t>(server.Port())), 0);
    ASSERT_TRUE(s.RunToTheEnd());
    EXPECT_EQ(s.seen,
              (std::vector<Notice>{{E::Connect, 0}, {E::Write, 0}, {E::Read, 0}, {E::Close, 0}}));
}

TEST(LoopSockets, ReadComesAgainWhileDataIsLeft) {
    LoopbackServer server("abc");
    WatchedSocket s(1);
    ASSERT_EQ(s.Connect(static_cast<std::uint16_t>(server.Port())), 0);
    ASSERT_TRUE(s.RunToTheEnd());
    EXPECT_EQ(s.seen, (std::vector<Notice>{{E::Connect, 0},
                                           {E::Write, 0},
                                           {E::Read, 0},
                                           {E::Read, 0},
                                           {E::Read, 0},
                                           {E::Close, 0}}));
}

TEST(LoopSockets, ARefusalIsOneConnectWithItsError) {
    WatchedSocket s;
    ASSERT_EQ(s.Connect(ClosedPort()), 0);
    ASSERT_TRUE(s.RunToTheEnd());
    EXPECT_FALSE(RunFor(100, [&] { return s.seen.size() > 1; }));
    EXPECT_EQ(s.seen, (std::vector<Notice>{{E::Connect, ECONNREFUSED}}));
}

TEST(LoopSockets, ARefusedSocketTellsNothingMore) {
    LoopbackServer server("xyz");
    WatchedSocket s;
    ASSERT_EQ(s.Connect(ClosedPort()), 0);
    ASSERT_TRUE(s.RunToTheEnd());
    // One attempt per socket: the system refuses another at once, and the loop stays silent.
    EXPECT_NE(s.Connect(static_cast<std::uint16_t>(server.Port())), 0);
    EXPECT_FALSE(RunFor(200, [&] { return s.seen.size() > 1; }));
    EXPECT_EQ(s.seen, (std::vector<Notice>{{E::Connect, ECONNREFUSED}}));
}

} // namespace
