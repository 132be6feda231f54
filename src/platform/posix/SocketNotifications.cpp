// The one socket-notification state machine of the POSIX loops.
#include "platform/posix/SocketNotifications.h"

#include "platform/portable/RunGuarded.h"

#include <cerrno>
#include <sys/socket.h>

namespace tk::posix {

namespace {
// One shared default probe for every SocketWatches built without one; each watch list keeps only a
// reference to its probe, so the probe must outlive the list, and a namespace-scope constant does.
const SocketProbe RealProbe;
} // namespace

// Connecting asks only for writability and Open only for readability; Idle and Done ask for
// nothing, so a loop stops polling a socket once its Close has been reported.
SocketInterest InterestOf(SocketPhase phase) {
    return {phase == SocketPhase::Connecting, phase == SocketPhase::Open};
}

int SocketProbe::ConnectOutcome(SocketHandle s) const {
    int error = 0;
    socklen_t length = sizeof error;
    // When the query itself fails, its own errno is returned, so the connection is reported as
    // failed rather than as open.
    if (::getsockopt(static_cast<int>(s), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

long SocketProbe::Peek(SocketHandle s, int& error) const {
    char probe;
    // MSG_PEEK leaves the byte in place for the handler's own Receive; n == 0 is the peer's
    // orderly close.
    const ssize_t n = ::recv(static_cast<int>(s), &probe, 1, MSG_PEEK);
    error = n < 0 ? errno : 0;
    return static_cast<long>(n);
}

SocketWatches::SocketWatches(const SocketProbe& probe) : probe_(probe) {}
SocketWatches::SocketWatches() : probe_(RealProbe) {}

unsigned SocketWatches::Watch(SocketHandle s, SocketHandler handler) {
    // For example, socket 5 watched with generation 1 is closed and a new socket reuses 5 with
    // generation 2: a report still carrying generation 1 finds no match in Find and is dropped.
    const unsigned generation = nextGeneration_++;
    watches_[s] = Entry{std::move(handler), SocketPhase::Idle, generation};
    return generation;
}

void SocketWatches::Unwatch(SocketHandle s) {
    watches_.erase(s);
}

bool SocketWatches::ConnectStarted(SocketHandle s) {
    auto it = watches_.find(s);
    if (it == watches_.end())
        return false;
    if (it->second.phase != SocketPhase::Idle)
        return false;
    // Enter tells the loop through OnPhaseChange, so it starts watching for writability.
    Enter(s, it->second, SocketPhase::Connecting);
    return true;
}

std::vector<SocketWatches::Watched> SocketWatches::All() const {
    std::vector<Watched> all;
    for (const auto& [socket, entry] : watches_)
        all.push_back({socket, entry.generation, InterestOf(entry.phase)});
    return all;
}

bool SocketWatches::PhaseOf(SocketHandle s, unsigned generation, SocketPhase& phase) const {
    auto it = watches_.find(s);
    if (it == watches_.end() || it->second.generation != generation)
        return false;
    phase = it->second.phase;
    return true;
}

SocketWatches::Entry* SocketWatches::Find(SocketHandle s, unsigned generation) {
    auto it = watches_.find(s);
    if (it == watches_.end() || it->second.generation != generation)
        return nullptr;
    return &it->second;
}

void SocketWatches::Enter(SocketHandle s, Entry& entry, SocketPhase phase) {
    // The phase is stored before OnPhaseChange runs, so a callback that reads All or PhaseOf
    // already sees the new phase.
    entry.phase = phase;
    if (OnPhaseChange)
        OnPhaseChange(s, entry.generation, phase);
}

void SocketWatches::Notify(SocketHandle s, unsigned generation, SocketEvent event, int error) {
    // Looked up again for each notification: the previous handler may have unwatched it.
    Entry* entry = Find(s, generation);
    if (entry == nullptr)
        return;
    SocketHandler handler = entry->handler; // kept alive while the handler unwatches itself
    RunGuarded([&] { handler(event, error); });
}

bool SocketWatches::Writable(SocketHandle s, unsigned generation) {
    Entry* entry = Find(s, generation);
    if (entry == nullptr || entry->phase != SocketPhase::Connecting)
        return false;
    const int error = probe_.ConnectOutcome(s);
    // On success the sequence is Open, then Connect(0), then Write; on failure it is Done and only
    // Connect(error). The second Notify looks the watch up again, so Write is skipped if the
    // Connect handler unwatched it.
    Enter(s, *entry, error == 0 ? SocketPhase::Open : SocketPhase::Done);
    Notify(s, generation, SocketEvent::Connect, error);
    if (error == 0)
        Notify(s, generation, SocketEvent::Write, 0);
    return true;
}

bool SocketWatches::Readable(SocketHandle s, unsigned generation, bool hungUp) {
    Entry* entry = Find(s, generation);
    if (entry == nullptr || entry->phase != SocketPhase::Open)
        return false;
    int error = 0;
    const long n = probe_.Peek(s, error);
    // Data keeps the phase Open, so readiness goes on being watched and Read comes again while
    // bytes remain.
    if (n > 0) {
        Notify(s, generation, SocketEvent::Read, 0);
        return true;
    }
    // EINTR and an EAGAIN without a hang-up report nothing; an EAGAIN with POLLHUP or POLLERR is
    // taken as a close with error 0.
    if (n < 0) {
        if (error == EINTR)
            return false;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            if (!hungUp)
                return false;
            error = 0;
        }
    }
    // Done drops all interest, so Close is told once: with 0 after an orderly close (n == 0),
    // otherwise with the recv error, such as ECONNRESET.
    Enter(s, *entry, SocketPhase::Done);
    Notify(s, generation, SocketEvent::Close, n == 0 ? 0 : error);
    return true;
}

} // namespace tk::posix
