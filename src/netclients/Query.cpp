// The query shared by TNMTime and TNMDayTime.
#include "netclients/Query.h"

#include "platform/Trace.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace netclients {

namespace {

using tk::MonotonicClock;

constexpr std::size_t TimeAnswerBytes = 4;

void Resolve(tk::TPowersock& socket) {
    int retries = 0;
    for (;;) {
        int resolverCode = 0; // carried by "no address" when the resolver said why
        try {
            socket.ResolveRemoteHost();
        } catch (const tk::ESockError& e) {
            // Only a failed lookup becomes "no address", which the handler below may still
            // mend; anything else (a time-out) is told as it is.
            if (e.Reason != tk::TSockErrorKind::LookupFailed)
                throw;
            resolverCode = e.SystemCode;
        }
        if (!socket.RemoteAddresses().empty())
            return;
        if (retries > 0 || !socket.OnInvalidHost)
            throw tk::ESockError(tk::TSockErrorKind::NoRemoteAddress, NoRemoteAddressText,
                                 resolverCode);
        bool handled = false;
        socket.OnInvalidHost(handled);
        if (!handled)
            throw tk::ESockError(tk::TSockErrorKind::NoRemoteAddress, NoRemoteAddressText,
                                 resolverCode);
        ++retries;
    }
}

// The time limit of one wait: TimeOut, but never past the query's deadline.
std::int32_t WaitLimit(const tk::TPowersock& socket, MonotonicClock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - MonotonicClock::now()).count();
    const auto bound = static_cast<std::int32_t>(std::max<long long>(left, 1));
    return socket.TimeOut > 0 ? std::min(socket.TimeOut, bound) : bound;
}

void Forget(std::vector<tk::TInetAddress>& addresses, const tk::TInetAddress& address) {
    std::erase(addresses, address);
}

// Connects to one of `addresses`, which loses those that failed and the one that connected.
void Connect(tk::TPowersock& socket, std::vector<tk::TInetAddress>& addresses,
             MonotonicClock::time_point deadline) {
    socket.StatusMessage(tk::StatusStep, "Connexion");
    socket.ClearNotificationOk();
    socket.StartTimeLimit(WaitLimit(socket, deadline));
    socket.StartConnection(addresses);
    // A failed attempt does not end the wait: only a connection or time does.
    tk::TPowersock::ProcessMessagesUntil(
        [&] { return socket.NotificationOk() || socket.TimedOut(); });
    socket.StopTimeLimit();
    for (const auto& failed : socket.FailedAttempts())
        Forget(addresses, failed);
    if (socket.TimedOut()) {
        // Left standing, an attempt could still connect and hand its bytes to the next query.
        socket.AbandonConnection();
        throw tk::Exception(ConnectTimeoutText, ConnectTimeoutKind, socket.LastAttemptError());
    }
    if (const auto connected = socket.ConnectedAddress())
        Forget(addresses, *connected);
}

bool AnswerWhole(const tk::TPowersock& socket, TAnswerRule rule) {
    std::size_t held = socket.BufferedBytes();
    if (held > MaxAnswerBytes)
        return true;
    if (rule == TAnswerRule::TimeCount && held >= TimeAnswerBytes)
        return true;
    // A server that has closed has said all it will.
    return !socket.Connected();
}

std::string ReceiveAnswer(tk::TPowersock& socket, TAnswerRule rule,
                          MonotonicClock::time_point deadline) {
    socket.StartTimeLimit(WaitLimit(socket, deadline));
    tk::TPowersock::ProcessMessagesUntil(
        [&] { return AnswerWhole(socket, rule) || socket.TimedOut(); });
    socket.StopTimeLimit();
    // Taken even when refused: nothing of this answer may reach a later query.
    std::string answer = socket.TakeBuffer();
    if (answer.empty()) {
        if (socket.TimedOut())
            throw tk::Exception(NoAnswerText, NoAnswerKind);
        throw tk::Exception(BadAnswerText, BadAnswerKind);
    }
    if (answer.size() > MaxAnswerBytes ||
        (rule == TAnswerRule::TimeCount && answer.size() != TimeAnswerBytes))
        throw tk::Exception(BadAnswerText, BadAnswerKind);
    return answer;
}

// The connection goes however the answer ended; a failure to close after a failed answer is
// only traced, the answer's failure being the one told.
void DisconnectAfterFailure(tk::TPowersock& socket) {
    try {
        socket.Disconnect();
    } catch (...) {
        tk::TraceException("Déconnexion", std::current_exception());
    }
}

} // namespace

std::string QueryServer(tk::TPowersock& socket, TAnswerRule rule) {
    if (socket.Connected())
        throw tk::ESockError(tk::TSockErrorKind::AlreadyConnected, AlreadyConnectedText);
    const auto deadline = MonotonicClock::now() + QueryBound;
    socket.NoteAnswered(false);
    Resolve(socket);
    std::vector<tk::TInetAddress> addresses = socket.RemoteAddresses();
    for (int unanswered = 1;; ++unanswered) {
        Connect(socket, addresses, deadline);
        std::string answer;
        try {
            answer = ReceiveAnswer(socket, rule, deadline);
        } catch (const tk::Exception&) {
            DisconnectAfterFailure(socket);
            if (unanswered >= MaxUnansweredAddresses || addresses.empty() ||
                MonotonicClock::now() >= deadline)
                throw;
            // Given up for this query; the next address may answer.
            tk::TraceException("Réponse du serveur", std::current_exception());
            continue;
        } catch (...) {
            DisconnectAfterFailure(socket);
            throw;
        }
        socket.Disconnect();
        socket.NoteAnswered(true);
        return answer;
    }
}

} // namespace netclients
