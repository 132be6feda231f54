// The fake backend's message loop: one poll() over the watched sockets and a self-pipe for work
// posted from other threads, with one-shot timers on the monotonic clock (which tests may drive:
// see Fake.h). Socket readiness goes to the POSIX socket-notification state machine, so the
// socket component sees the same order of events as under Windows.
#include "platform/MessageLoop.h"
#include "platform/MonotonicClock.h"
#include "platform/fake/Fake.h"
#include "platform/fake/Loop.h"
#include "platform/portable/LoopEnd.h"
#include "platform/portable/RunGuarded.h"
#include "platform/posix/Connecting.h"
#include "platform/posix/SocketNotifications.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace tk {

namespace {

using LoopClock = MonotonicClock;

// ms: how long a driven loop sleeps at a time while a name lookup's answer may come.
constexpr int LookupGlance = 5;

struct Timer {
    TimerId id;
    LoopClock::time_point due;
    std::function<void()> onElapsed;
};

struct Loop {
    Loop() {
        if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
            wake[0] = wake[1] = -1;
    }
    ~Loop() {
        for (const int fd : wake) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;
    std::vector<Timer> timers;
    TimerId nextTimer = 1;
    posix::SocketWatches watches;
    std::map<SocketHandle, SocketHandler> handlers; // the same, for scripted sockets
    int wake[2];
    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;
};

Loop& TheLoop() {
    return TheOneLoop<Loop>::Get();
}

struct Ready {
    SocketHandle socket;
    unsigned generation;
    short revents;
};

std::vector<Ready> PollSockets(std::vector<pollfd>& fds, int timeoutMs) {
    auto& loop = TheLoop();
    std::vector<std::pair<SocketHandle, unsigned>> polled;
    for (const auto& watched : loop.watches.All()) {
        const short events = static_cast<short>((watched.interest.writable ? POLLOUT : 0) |
                                                (watched.interest.readable ? POLLIN : 0));
        if (events != 0) {
            fds.push_back({static_cast<int>(watched.socket), events, 0});
            polled.emplace_back(watched.socket, watched.generation);
        }
    }
    std::vector<Ready> ready;
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return ready;
    std::size_t first = fds.size() - polled.size();
    for (std::size_t i = 0; i < polled.size(); ++i) {
        if (short revents = fds[first + i].revents)
            ready.push_back({polled[i].first, polled[i].second, revents});
    }
    return ready;
}

// A report for a socket that a callback before it unwatched, or whose phase moved on, says
// nothing.
bool DispatchSocket(const Ready& r) {
    auto& watches = TheLoop().watches;
    posix::SocketPhase phase;
    if (!watches.PhaseOf(r.socket, r.generation, phase))
        return false;
    if (phase == posix::SocketPhase::Connecting)
        return watches.Writable(r.socket, r.generation);
    return watches.Readable(r.socket, r.generation, (r.revents & (POLLHUP | POLLERR)) != 0);
}

bool DispatchPosted() {
    auto& loop = TheLoop();
    char drain[64];
    while (::read(loop.wake[0], drain, sizeof drain) > 0) {
    }
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(loop.postedMutex);
        work.swap(loop.posted);
    }
    for (auto& w : work)
        RunGuarded(w);
    return !work.empty();
}

bool DispatchTimers() {
    auto& loop = TheLoop();
    auto now = LoopClock::now();
    std::vector<std::pair<LoopClock::time_point, TimerId>> due;
    for (const auto& t : loop.timers) {
        if (t.due <= now)
            due.emplace_back(t.due, t.id);
    }
    std::sort(due.begin(), due.end());
    bool any = false;
    for (const auto& [when, id] : due) {
        auto it = std::find_if(loop.timers.begin(), loop.timers.end(),
                               [id = id](const Timer& t) { return t.id == id; });
        if (it == loop.timers.end())
            continue; // stopped by an earlier callback
        auto onElapsed = std::move(it->onElapsed);
        loop.timers.erase(it);
        RunGuarded(onElapsed);
        any = true;
    }
    return any;
}

} // namespace

TimerId StartTimer(unsigned ms, std::function<void()> onElapsed) {
    auto& loop = TheLoop();
    TimerId id = loop.nextTimer++;
    loop.timers.push_back(
        {id, LoopClock::now() + std::chrono::milliseconds(ms), std::move(onElapsed)});
    return id;
}

void StopTimer(TimerId id) {
    auto& timers = TheLoop().timers;
    std::erase_if(timers, [id](const Timer& t) { return t.id == id; });
}

void WatchSocket(SocketHandle s, SocketHandler handler) {
    // The attempts' record learns which connected, whatever told the handler.
    SocketHandler noted = [s, handler = std::move(handler)](SocketEvent event, int error) {
        if (event == SocketEvent::Connect && error == 0)
            fake::NoteConnected(s);
        handler(event, error);
    };
    auto& loop = TheLoop();
    loop.handlers[s] = noted;
    loop.watches.Watch(s, std::move(noted));
}

void UnwatchSocket(SocketHandle s) {
    auto& loop = TheLoop();
    loop.handlers.erase(s);
    loop.watches.Unwatch(s);
}

void PostToLoop(std::function<void()> work) {
    auto& loop = TheLoop();
    {
        std::lock_guard lock(loop.postedMutex);
        loop.posted.push_back(std::move(work));
    }
    char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] ssize_t n = ::write(loop.wake[1], &byte, 1);
}

void FreeMessageLoop() {
    TheOneLoop<Loop>::Free();
}

namespace posix {
void ConnectStarted(SocketHandle s) {
    TheLoop().watches.ConnectStarted(s);
}
} // namespace posix

namespace fake {

void NotifySocket(SocketHandle s, SocketEvent event, int error) {
    auto& handlers = TheLoop().handlers;
    const auto it = handlers.find(s);
    if (it == handlers.end())
        return;
    const SocketHandler handler = it->second; // the handler may unwatch its socket
    handler(event, error);
}

void DispatchPendingMessages() {
    for (;;) {
        bool any = DispatchPosted();
        any = DispatchTimers() || any;
        std::vector<pollfd> fds;
        for (const Ready& r : PollSockets(fds, 0))
            any = DispatchSocket(r) || any;
        if (!any)
            return;
    }
}

void WaitForMessage() {
    auto& loop = TheLoop();
    {
        std::lock_guard lock(loop.postedMutex);
        if (!loop.posted.empty())
            return;
    }
    int timeoutMs = -1;
    LoopClock::time_point nextDue{};
    if (!loop.timers.empty()) {
        auto next = std::min_element(loop.timers.begin(), loop.timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        nextDue = next->due;
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(next->due - LoopClock::now());
        if (wait.count() <= 0)
            return;
        timeoutMs = static_cast<int>(std::min<long long>(wait.count(), 1 << 30));
    }
    auto& monotonic = TheMonotonicClock();
    const auto watched = loop.watches.All();
    const bool socketWaiting =
        std::any_of(watched.begin(), watched.end(), [](const posix::SocketWatches::Watched& w) {
            return w.interest.readable || w.interest.writable;
        });
    // A name lookup's thread may still post its answer: look again shortly, as for a socket.
    const bool lookupAway = LoopMailboxInUse();
    if (monotonic.driven && timeoutMs >= 0 && !socketWaiting && !lookupAway) {
        monotonic.now = nextDue; // nothing but a timer can come: no need to sleep for it
        return;
    }
    if (monotonic.driven && lookupAway && !socketWaiting) {
        // A lookup takes no time on the driven clock, however long its thread takes to run:
        // glance for its answer in real time and leave the clock where it is.
        std::vector<pollfd> fds{{loop.wake[0], POLLIN, 0}};
        PollSockets(fds, timeoutMs < 0 ? LookupGlance : std::min(timeoutMs, LookupGlance));
        return;
    }
    std::vector<pollfd> fds{{loop.wake[0], POLLIN, 0}};
    const bool anySocket = !PollSockets(fds, timeoutMs).empty();
    if (monotonic.driven && timeoutMs >= 0 && !anySocket && fds[0].revents == 0)
        monotonic.now += std::chrono::milliseconds{timeoutMs}; // slept the whole wait
}

} // namespace fake

} // namespace tk
