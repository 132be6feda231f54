// TPowersock (the socket component) over the backend's sockets and message loop:
// notifications, the time limit and name lookups are messages handled while the application
// processes them.
#include "platform/Psock.h"

#include "platform/Forms.h"
#include "platform/Trace.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace tk {

// Name lookups run on worker threads; their answers come back as posted work. The component
// shares this record with those answers and forgets it when destroyed, so a lookup that outlives
// its component finds no owner. Only the GUI thread touches it.
struct TPowersock::LookupState {
    TPowersock* owner = nullptr;
    unsigned generation = 0; // answers of earlier, abandoned lookups are ignored
};

namespace {

constexpr int ReceiveChunk = 16384;
const char* const StartupFailedText = "L'initialisation des sockets Windows a échoué";

} // namespace

const char* SockErrorKindText(TSockErrorKind kind) {
    switch (kind) {
    case TSockErrorKind::StartupFailed:
        return "initialisation des sockets";
    case TSockErrorKind::AlreadyConnected:
        return "déjà connecté";
    case TSockErrorKind::LookupTimedOut:
        return "délai de résolution dépassé";
    case TSockErrorKind::LookupFailed:
        return "résolution échouée";
    case TSockErrorKind::NoRemoteAddress:
        return "aucune adresse distante";
    case TSockErrorKind::SocketCall:
        return "appel de socket";
    }
    return "socket";
}

TPowersock::TPowersock(TComponent* owner)
    : TComponent(owner), lookup_(std::make_shared<LookupState>()) {
    lookup_->owner = this;
    if (!SocketsStartup())
        throw ESockError(TSockErrorKind::StartupFailed, StartupFailedText);
}

TPowersock::~TPowersock() {
    destroying_ = true;
    StopTimeLimit();
    lookup_->owner = nullptr;
    CloseAttempts();
    CloseQuietly(socket_);
    socket_ = InvalidSocket;
}

void TPowersock::CloseQuietly(SocketHandle s) {
    if (s == InvalidSocket)
        return;
    UnwatchSocket(s);
    CloseSocket(s);
}

void TPowersock::ProcessMessagesUntil(const std::function<bool()>& done) {
    while (!done()) {
        Application->ProcessMessages();
        if (!done())
            Application->WaitMessage();
    }
}

void TPowersock::StatusMessage(std::int32_t level, const std::string& Status) {
    if (destroying_ || level > ReportLevel)
        return;
    lastStatus_ = Status;
    if (OnStatus)
        OnStatus(this, Status);
}

void TPowersock::StartTimeLimit() {
    StartTimeLimit(TimeOut);
}

void TPowersock::StartTimeLimit(std::int32_t ms) {
    StopTimeLimit();
    timedOut_ = false;
    if (ms < 0)
        throw Exception(NoTimerText, NoTimerKind);
    if (ms == 0)
        return;
    timer_ = StartTimer(static_cast<unsigned>(ms), [this] {
        timer_ = 0; // one-shot: the loop has already dropped it
        // A failing status handler must not keep the waits from ending.
        try {
            StatusMessage(StatusStep, "Timer déclenché");
        } catch (...) {
            TraceException("TPowersock::OnStatus", std::current_exception());
        }
        timedOut_ = true;
    });
    if (timer_ == 0)
        throw Exception(NoTimerText, NoTimerKind);
}

void TPowersock::StopTimeLimit() {
    if (timer_ != 0)
        StopTimer(timer_);
    timer_ = 0;
}

void TPowersock::ResolveRemoteHost() {
    StatusMessage(StatusStep, "Résolution d'hôte");
    remoteAddresses_.clear();
    if (pinned_) {
        if (!IsUnspecified(*pinned_))
            remoteAddresses_.push_back(*pinned_);
        return;
    }
    TInetAddress literal;
    if (ParseAddressLiteral(Host, literal)) {
        if (!IsUnspecified(literal))
            remoteAddresses_.push_back(literal);
        return;
    }
    StartTimeLimit();
    lookupDone_ = false;
    const unsigned generation = ++lookup_->generation;
    try {
        // Detached, as a resolver cannot be stopped; the mailbox drops its answer once the
        // loop has ended, so a lookup that outlives the program's end reaches nothing.
        std::thread([state = lookup_, generation, host = Host, mailbox = LoopMailbox()] {
            std::vector<TInetAddress> found;
            int error = LookupHost(host, found);
            mailbox->Post([state, generation, error, found = std::move(found)]() mutable {
                if (state->owner != nullptr && state->generation == generation)
                    state->owner->OnLookupDone(error, std::move(found));
            });
        }).detach();
    } catch (const std::system_error& e) {
        OnLookupDone(e.code().value() != 0 ? e.code().value() : -1, {}); // as a failed lookup
    }
    ProcessMessagesUntil([this] { return lookupDone_ || timedOut_; });
    ++lookup_->generation;
    StopTimeLimit();
    if (timedOut_)
        throw ESockError(TSockErrorKind::LookupTimedOut,
                         "Temps imparti pour Recherche d'hôte dépassé");
    if (lookupError_ != 0)
        throw ESockError(TSockErrorKind::LookupFailed, "La recherche d'hôte a échoué",
                         lookupError_);
    remoteAddresses_ = InterleaveFamilies(lookupAddresses_);
    if (OnHostResolved)
        OnHostResolved(this);
}

void TPowersock::OnLookupDone(int error, std::vector<TInetAddress> addresses) {
    lookupDone_ = true;
    lookupError_ = error;
    lookupAddresses_ = std::move(addresses);
    notificationOk_ = error == 0;
}

void TPowersock::StartConnection(const std::vector<TInetAddress>& addresses) {
    CloseAttempts();
    waiting_ = addresses;
    failedAttempts_.clear();
    lastAttemptError_ = 0;
    connectedAddress_.reset();
    StartNextAttempt();
}

// One attempt more: the next address that a socket can at least be started for.
void TPowersock::StartNextAttempt() {
    if (attemptTimer_ != 0)
        StopTimer(attemptTimer_);
    attemptTimer_ = 0;
    while (!waiting_.empty()) {
        const TInetAddress address = waiting_.front();
        waiting_.erase(waiting_.begin());
        int error = 0;
        const SocketHandle s = OpenTcpSocket(address.Family, error);
        if (s != InvalidSocket) {
            WatchSocket(s, [this, s](SocketEvent event, int e) { OnSocketEvent(s, event, e); });
            connectionStartedAt_ = MonotonicClock::now();
            error = StartConnect(s, address, static_cast<std::uint16_t>(Port & 0xFFFF));
            if (error == 0) {
                attempts_.push_back({s, address});
                if (!waiting_.empty())
                    attemptTimer_ =
                        StartTimer(static_cast<unsigned>(ConnectionAttemptDelay.count()), [this] {
                            attemptTimer_ = 0; // one-shot
                            StartNextAttempt();
                        });
                return;
            }
            CloseQuietly(s);
        }
        AttemptFailed(address, error);
    }
}

void TPowersock::AttemptFailed(const TInetAddress& address, int error) {
    failedAttempts_.push_back(address);
    lastAttemptError_ = error;
    try {
        StatusMessage(StatusSocketError, SocketErrorText(error));
    } catch (...) {
        TraceException("TPowersock::OnStatus", std::current_exception());
    }
}

void TPowersock::CloseAttempts() {
    if (attemptTimer_ != 0)
        StopTimer(attemptTimer_);
    attemptTimer_ = 0;
    waiting_.clear();
    for (const Attempt& a : attempts_)
        CloseQuietly(a.socket);
    attempts_.clear();
}

void TPowersock::OnAttemptEvent(std::size_t index, SocketEvent event, int error) {
    if (event != SocketEvent::Connect)
        return; // nothing else comes before the outcome
    const Attempt attempt = attempts_[index];
    attempts_.erase(attempts_.begin() + static_cast<std::ptrdiff_t>(index));
    if (error != 0) {
        CloseQuietly(attempt.socket);
        AttemptFailed(attempt.address, error);
        StartNextAttempt(); // a failure frees its turn at once
        return;
    }
    CloseAttempts(); // the first to connect wins; the others go at once
    socket_ = attempt.socket;
    connectedAddress_ = attempt.address;
    notificationOk_ = true;
    connectedAt_ = MonotonicClock::now();
    connected_ = true;
    if (OnConnect)
        OnConnect(this);
}

void TPowersock::ReceiveWaiting() {
    char chunk[ReceiveChunk];
    int error = 0;
    int n = Receive(socket_, chunk, sizeof chunk, error);
    if (n <= 0)
        return;
    receivedAt_ = MonotonicClock::now();
    std::size_t room = MaxBuffered - std::min(received_.size(), MaxBuffered);
    received_.append(chunk, std::min(static_cast<std::size_t>(n), room));
}

// Notifications come from the loop: nothing may escape from here, not even from an event
// handler; what is stopped here leaves a diagnostics line.
void TPowersock::OnSocketEvent(SocketHandle s, SocketEvent event, int error) {
    try {
        const auto attempt = std::find_if(attempts_.begin(), attempts_.end(),
                                          [s](const Attempt& a) { return a.socket == s; });
        if (attempt != attempts_.end()) {
            OnAttemptEvent(static_cast<std::size_t>(attempt - attempts_.begin()), event, error);
            return;
        }
        if (s != socket_)
            return; // a socket already closed
        notificationOk_ = error == 0;
        if (error != 0)
            StatusMessage(StatusSocketError, SocketErrorText(error));
        switch (event) {
        case SocketEvent::Connect:
        case SocketEvent::Write:
            break; // the outcome was the attempt's; the clients never send
        case SocketEvent::Read:
            ReceiveWaiting();
            break;
        case SocketEvent::Close: {
            std::size_t before;
            do {
                before = received_.size();
                ReceiveWaiting();
            } while (received_.size() != before);
            Disconnect();
            break;
        }
        }
    } catch (...) {
        TraceException("TPowersock::OnSocketEvent", std::current_exception());
    }
}

std::string TPowersock::TakeBuffer() {
    std::string taken;
    taken.swap(received_);
    StatusMessage(StatusStep, "Read( 0 )");
    return taken;
}

void TPowersock::Disconnect() {
    connected_ = false;
    StatusMessage(StatusStep, "Déconnexion");
    StatusMessage(StatusSocketRequest, "Requête fermeture de socket");
    int error = 0;
    if (socket_ != InvalidSocket) {
        UnwatchSocket(socket_);
        error = CloseSocket(socket_);
        socket_ = InvalidSocket;
    }
    if (error != 0)
        throw ESockError(TSockErrorKind::SocketCall, SocketErrorText(error), error);
    if (OnDisconnect)
        OnDisconnect(this);
}

void TPowersock::AbandonConnection() {
    CloseAttempts();
    connected_ = false;
    received_.clear();
    CloseQuietly(socket_);
    socket_ = InvalidSocket;
}

} // namespace tk
