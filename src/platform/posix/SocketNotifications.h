// Windows-style socket notifications (WSAAsyncSelect's Connect, Read, Write, Close) made from
// POSIX readiness, once for both POSIX loops: the fake loop's poll() and the qt loop's socket
// notifiers tell it when a watched socket turns writable or readable, and it decides what, if
// anything, the socket's handler is told.
#pragma once

#include "platform/MessageLoop.h"

#include <functional>
#include <map>
#include <vector>

namespace tk::posix {

// What a watched socket can still report: nothing before a connection is started (poll() calls
// a fresh socket hung up), the connection's outcome, then data and the peer's close.
enum class SocketPhase { Idle, Connecting, Open, Done };

// The readiness a loop must watch for in a phase: writable while connecting (the outcome),
// readable once open (data or the peer's close), nothing otherwise.
struct SocketInterest {
    bool writable = false;
    bool readable = false;
};
SocketInterest InterestOf(SocketPhase phase);

// What the system says of a socket that turned ready. The real calls by default; tests script
// them.
class SocketProbe {
public:
    virtual ~SocketProbe() = default;
    // The outcome of a connection attempt (SO_ERROR): 0 or the error number.
    virtual int ConnectOutcome(SocketHandle s) const;
    // One byte looked at, not taken (recv with MSG_PEEK): > 0 data waits, 0 the peer has
    // closed, < 0 with `error` set.
    virtual long Peek(SocketHandle s, int& error) const;
};

// The watched sockets of one loop, with their phases. GUI thread only.
class SocketWatches {
public:
    explicit SocketWatches(const SocketProbe& probe);
    SocketWatches();

    // Called as a watch changes phase, before its handler hears of it (a handler may run a
    // nested loop, which must already watch for the right readiness).
    std::function<void(SocketHandle s, unsigned generation, SocketPhase phase)> OnPhaseChange;

    // Watches `s` in the Idle phase, in place of any earlier watch; returns the watch's
    // generation (never 0), which tells its readiness reports from those of an earlier socket
    // that had the same number.
    unsigned Watch(SocketHandle s, SocketHandler handler);
    void Unwatch(SocketHandle s);

    // The system has accepted a connection attempt on `s`: its outcome is now worth watching.
    // Only from Idle: a socket makes one attempt (the system refuses another, even after a
    // failure), so a start in any later phase changes nothing. False when nothing changed.
    bool ConnectStarted(SocketHandle s);

    struct Watched {
        SocketHandle socket;
        unsigned generation;
        SocketInterest interest;
    };
    // Every watch, for a loop that polls.
    std::vector<Watched> All() const;
    // The phase of the watch (s, generation); false when that watch is gone.
    bool PhaseOf(SocketHandle s, unsigned generation, SocketPhase& phase) const;

    // The loop saw the watch (s, generation) writable: while connecting, Connect with the
    // outcome, then Write when it succeeded. True when a handler was told something.
    bool Writable(SocketHandle s, unsigned generation);
    // The loop saw it readable (`hungUp`: poll() also reported POLLHUP or POLLERR): once open,
    // Read while data waits (again after a Receive that leaves some), then Close once, with
    // the error that ended the connection or 0. An interrupted look or a spurious wake-up
    // reports nothing: readiness comes back. True when a handler was told something.
    bool Readable(SocketHandle s, unsigned generation, bool hungUp);

private:
    struct Entry {
        SocketHandler handler;
        SocketPhase phase = SocketPhase::Idle;
        unsigned generation = 0;
    };
    Entry* Find(SocketHandle s, unsigned generation);
    void Enter(SocketHandle s, Entry& entry, SocketPhase phase);
    void Notify(SocketHandle s, unsigned generation, SocketEvent event, int error);

    const SocketProbe& probe_;
    std::map<SocketHandle, Entry> watches_;
    unsigned nextGeneration_ = 1;
};

} // namespace tk::posix
