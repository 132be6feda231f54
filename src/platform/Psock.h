// TPowersock, the socket component: a TCP client (IPv4 or IPv6) whose connection attempts,
// notifications, time limit and name lookups arrive as messages of the application's loop.
// While connecting it may hold several attempts at once, one per address; the first to connect
// becomes its one connection. The protocol clients
// (netclients/) derive from it and drive a query through the operations below; everything
// runs on the GUI thread.
#pragma once

#include "platform/Classes.h"
#include "platform/MessageLoop.h"
#include "platform/MonotonicClock.h"
#include "platform/Sockets.h"
#include "platform/SysUtils.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tk {

// Which failure of the socket component an ESockError is. Code decides on the kind; the
// French text is only for the user, and may change.
enum class TSockErrorKind {
    StartupFailed,    // the socket layer could not be prepared
    AlreadyConnected, // a query on a component whose connection is established
    LookupTimedOut,   // the name lookup did not end within TimeOut
    LookupFailed,     // the resolver found no IPv4 or IPv6 address
    NoRemoteAddress,  // nothing to connect to, even after OnInvalidHost
    SocketCall,       // a socket call failed; the text names the system error
};
// A few French words naming the kind, as Exception::Kind carries it to the diagnostics line.
const char* SockErrorKindText(TSockErrorKind kind);

// The socket component's failures: the kind (Reason, and its words in Kind) and the system's
// error number or the resolver's (SystemCode, 0 when none) beside the French text.
class ESockError : public Exception {
public:
    ESockError(TSockErrorKind reason, std::string message, int systemCode = 0)
        : Exception(std::move(message), SockErrorKindText(reason), systemCode), Reason(reason) {}
    TSockErrorKind Reason;
};

using THandlerEvent = std::function<void(bool& Handled)>;
using TOnHostResolved = std::function<void(TComponent* Sender)>;
using TOnStatus = std::function<void(TComponent* Sender, const std::string& Status)>;

// Status levels: ReportLevel 0 reports nothing, 16 everything.
inline constexpr std::int32_t StatusSocketRequest = 4; // requests made to the socket itself
inline constexpr std::int32_t StatusStep = 8;          // the component's other steps
inline constexpr std::int32_t StatusSocketError = 16;  // a notification that carried an error

// RFC 8305: the next address's connection starts this long after the previous one while none
// has connected.
inline constexpr auto ConnectionAttemptDelay = std::chrono::milliseconds{250};

class TPowersock : public TComponent {
public:
    // ESockError "L'initialisation des sockets Windows a échoué" when the socket layer cannot
    // be prepared.
    explicit TPowersock(TComponent* owner);
    ~TPowersock() override;
    TPowersock(const TPowersock&) = delete;
    TPowersock& operator=(const TPowersock&) = delete;

    std::string Host;         // host name, dotted IPv4 address or IPv6 literal
    std::int32_t Port = 0;    // its low 16 bits are used
    std::int32_t TimeOut = 0; // milliseconds; 0: the waits have no limit
    std::int32_t ReportLevel = 0;

    THandlerEvent OnInvalidHost;
    TOnHostResolved OnHostResolved;
    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    TOnStatus OnStatus;
    TNotifyEvent OnConnectionFailed; // fired by no operation the protocol clients use

    // The state a query reads and writes.
    bool Connected() const { return connected_; }
    // The addresses the last resolution gave, in the order to try them; empty: none.
    const std::vector<TInetAddress>& RemoteAddresses() const { return remoteAddresses_; }
    bool NotificationOk() const { return notificationOk_; }
    void ClearNotificationOk() { notificationOk_ = false; }
    bool TimedOut() const { return timedOut_; }
    std::size_t BufferedBytes() const { return received_.size(); }
    const std::string& LastStatus() const { return lastStatus_; }
    // When (monotonic clock) this component last started a connection attempt (none yet:
    // empty), when its connection was last reported established, and when bytes last arrived.
    std::optional<MonotonicClock::time_point> ConnectionStartedAt() const {
        return connectionStartedAt_;
    }
    MonotonicClock::time_point ConnectedAt() const { return connectedAt_; }
    MonotonicClock::time_point ReceivedAt() const { return receivedAt_; }
    // The address of the last connection established (kept after it closes; cleared when a
    // connection phase starts), and the addresses whose attempts failed in that phase (refused,
    // unreachable, or a call that failed at once), in order, with the last one's system error.
    std::optional<TInetAddress> ConnectedAddress() const { return connectedAddress_; }
    const std::vector<TInetAddress>& FailedAttempts() const { return failedAttempts_; }
    int LastAttemptError() const { return lastAttemptError_; }
    // The address that gave the last query's answer; empty until a query has succeeded and
    // while a query runs. Set by the query (NoteAnswered: the connection's address).
    std::optional<TInetAddress> AnsweredAddress() const { return answeredAddress_; }
    void NoteAnswered(bool answered) {
        answeredAddress_ = answered ? connectedAddress_ : std::nullopt;
    }
    // Pinned, resolution gives this one address and no other, whatever Host says (no lookup,
    // no OnHostResolved): a second query then reaches the server that answered a first one.
    // Stays until pinned again; std::nullopt unpins.
    void PinAddress(std::optional<TInetAddress> address) { pinned_ = address; }
    std::optional<TInetAddress> PinnedAddress() const { return pinned_; }

    // Resolve: reports "Résolution d'hôte" and sets RemoteAddresses. A pinned address is the
    // only one. A dotted IPv4 address or an IPv6 literal needs no lookup (0.0.0.0 and :: give
    // none). A name is looked up (IPv4 and IPv6) on a worker thread while messages are
    // processed, within TimeOut; then, in this order: ESockError "Temps imparti pour Recherche
    // d'hôte dépassé" (LookupTimedOut), "La recherche d'hôte a échoué" (LookupFailed, with the
    // resolver's code); else every address is kept, ordered by InterleaveFamilies, and
    // OnHostResolved fired.
    void ResolveRemoteHost();
    // The time limit: clears TimedOut and starts a one-shot timer of TimeOut ms (or `ms`),
    // counted from this call (none for 0). When it elapses (only while messages are processed)
    // "Timer déclenché" is reported and TimedOut set. Exception "Aucun timer" when the system
    // refuses one or the limit is negative.
    void StartTimeLimit();
    void StartTimeLimit(std::int32_t ms);
    void StopTimeLimit();
    // Starts connecting to `addresses` (at least one) on the low 16 bits of Port, as RFC 8305
    // says: the first attempt now; the next one ConnectionAttemptDelay later while none has
    // connected, or at once when an attempt fails (refused, unreachable, a call that failed at
    // once: each reported at level 16 and noted in FailedAttempts). Attempts that have not
    // ended stay open meanwhile. The
    // first attempt that connects becomes the component's connection (Connected, NotificationOk,
    // OnConnect) and every other attempt is closed at once. Nothing is waited for here: the
    // caller processes messages until NotificationOk or TimedOut. When every address has
    // failed, nothing more happens until the caller's time limit.
    void StartConnection(const std::vector<TInetAddress>& addresses);
    // Every byte received and not yet taken, in arrival order; the buffer is left empty.
    // Reports "Read( 0 )". The buffer holds at most MaxBuffered bytes (later ones are dropped),
    // so a caller that takes at most 65,535 sees the overflow in BufferedBytes().
    std::string TakeBuffer();
    static constexpr std::size_t MaxBuffered = 65536;
    // Clears Connected and closes the connection's socket: reports "Déconnexion" then
    // "Requête fermeture de socket"; on success fires OnDisconnect, else ESockError with the
    // system error's text. The next connection opens a socket of its own.
    void Disconnect();
    // Drops the connection attempts that have not ended and any connection: their sockets are
    // closed and the buffer emptied, so nothing of them reaches a later query. No events, no
    // reports.
    void AbandonConnection();
    // Keeps `Status` as LastStatus and fires OnStatus when level <= ReportLevel, except while
    // the component is being destroyed.
    void StatusMessage(std::int32_t level, const std::string& Status);

    // Processes messages until `done` holds, asleep between messages: never a busy wait.
    static void ProcessMessagesUntil(const std::function<bool()>& done);

private:
    struct LookupState;
    struct Attempt {
        SocketHandle socket;
        TInetAddress address;
    };
    void StartNextAttempt();
    void AttemptFailed(const TInetAddress& address, int error);
    void CloseAttempts();
    void CloseQuietly(SocketHandle s);
    void OnSocketEvent(SocketHandle s, SocketEvent event, int error);
    void OnAttemptEvent(std::size_t attempt, SocketEvent event, int error);
    void OnLookupDone(int error, std::vector<TInetAddress> addresses);
    void ReceiveWaiting();

    SocketHandle socket_ = InvalidSocket; // the connection, once an attempt has won
    std::vector<Attempt> attempts_;       // started, not yet connected nor failed
    std::vector<TInetAddress> waiting_;   // not yet started
    std::vector<TInetAddress> failedAttempts_;
    int lastAttemptError_ = 0;
    TimerId attemptTimer_ = 0;
    TimerId timer_ = 0;
    bool connected_ = false;
    std::vector<TInetAddress> remoteAddresses_;
    std::optional<TInetAddress> connectedAddress_;
    std::optional<TInetAddress> answeredAddress_;
    std::optional<TInetAddress> pinned_;
    bool notificationOk_ = false;
    bool timedOut_ = false;
    bool destroying_ = false;
    std::string received_;
    std::string lastStatus_;
    std::optional<MonotonicClock::time_point> connectionStartedAt_;
    MonotonicClock::time_point connectedAt_{};
    MonotonicClock::time_point receivedAt_{};
    // Shared with the posted answers of name lookups, which may outlive the component.
    std::shared_ptr<LookupState> lookup_;
    bool lookupDone_ = false;
    int lookupError_ = 0;
    std::vector<TInetAddress> lookupAddresses_;
};

} // namespace tk
