// NetworkManager over Qt's D-Bus module, each call asynchronous and awaited in the toolkit's
// message loop; NetworkManager not running (or no system bus) is an answer, not a failure.
#include "platform/qt/NetworkManager.h"

#include "platform/MessageLoop.h"
#include "platform/Psock.h"
#include "platform/Trace.h"
#include "platform/qt/DBusWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>

#include <algorithm>
#include <array>
#include <cstddef>
#include <tuple>

namespace tk::qt {

namespace {

// kService is used both as the bus name and as the manager object's interface name in the calls
// below.
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

using ProfileSettings = QMap<QString, QVariantMap>;

// Sends the call asynchronously with kNetworkManagerCallBoundMs as its timeout and returns the
// pending call at once, so several calls can be in flight before a single wait.
QDBusPendingCall Start(const QDBusConnection& bus, const QString& service, const QString& path,
                       const QString& interface, const QString& method,
                       const QList<QVariant>& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return bus.asyncCall(call, kNetworkManagerCallBoundMs);
}

QDBusMessage Call(const QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments = {}) {
    return AwaitAnswer(Start(bus, kService, path, interface, method, arguments));
}

// The system bus when NetworkManager has its name there (asked of the bus, bounded as the
// other calls).
std::optional<QDBusConnection> ManagerBus() {
    // No system bus and no owner of the name both give nullopt, as does an error or a false answer
    // from NameHasOwner. Callers therefore see "NetworkManager not running" as one case.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage owned = AwaitAnswer(
        Start(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {kService}));
    if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().isEmpty() ||
        !owned.arguments().constFirst().toBool())
        return std::nullopt;
    return bus;
}

// Only a reply with at least one argument counts; an error reply fails.
bool Answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

// A property's value from the answer to Properties.Get.
std::optional<QVariant> Value(const QDBusMessage& reply) {
    if (!Answered(reply))
        return std::nullopt;
    // Properties.Get answers with a D-Bus variant, which Qt delivers wrapped in QDBusVariant; this
    // unwraps it.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

std::optional<QVariant> Property(const QDBusConnection& bus, const QString& path,
                                 const QString& interface, const QString& name) {
    return Value(Call(bus, path, kPropertiesInterface, QStringLiteral("Get"), {interface, name}));
}

// nullopt when State cannot be read. Otherwise true only for exactly NM_STATE_CONNECTED_GLOBAL;
// any other value gives false.
std::optional<bool> Connected(const QDBusConnection& bus) {
    const auto state = Property(bus, kManagerPath, kService, QStringLiteral("State"));
    if (!state)
        return std::nullopt;
    return state->toUInt() == NM_STATE_CONNECTED_GLOBAL;
}

// The primary connection's path when it is WorthClosing, else empty.
QString ClosablePrimary(const QDBusConnection& bus) {
    const auto primary = Property(bus, kManagerPath, kService, QStringLiteral("PrimaryConnection"));
    if (!primary)
        return {};
    const QString path = qvariant_cast<QDBusObjectPath>(*primary).path();
    // "/" is the path given when there is no primary connection.
    if (path.isEmpty() || path == QStringLiteral("/"))
        return {};
    // Both reads are sent before one wait. An unread Type becomes "" and an unread Metered becomes
    // 0, so the other answer alone decides. For example, an unread Type with Metered 3 still
    // counts, through NM_METERED_GUESS_YES.
    const auto answers =
        AwaitAnswers({Start(bus, kService, path, kPropertiesInterface, QStringLiteral("Get"),
                            {kActiveInterface, QStringLiteral("Type")}),
                      Start(bus, kService, kManagerPath, kPropertiesInterface,
                            QStringLiteral("Get"), {kService, QStringLiteral("Metered")})});
    const auto type = Value(answers[0]);
    const auto metered = Value(answers[1]);
    const bool worth = WorthClosing(type ? type->toString().toStdString() : std::string(),
                                    metered ? metered->toUInt() : 0);
    return worth ? path : QString();
}

std::vector<TProfile> Profiles(const QDBusConnection& bus) {
    // Registers the types so qdbus_cast can unpack the list of object paths and the nested
    // settings map.
    qDBusRegisterMetaType<ProfileSettings>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    std::vector<TProfile> profiles;
    const QDBusMessage list =
        Call(bus, kSettingsPath, kSettingsInterface, QStringLiteral("ListConnections"));
    if (!Answered(list))
        return profiles;
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(list.arguments().constFirst());
    // All asked at once: one wait, not one per profile.
    std::vector<QDBusPendingCall> calls;
    for (const QDBusObjectPath& path : paths)
        calls.push_back(
            Start(bus, kService, path.path(), kProfileInterface, QStringLiteral("GetSettings")));
    const std::vector<QDBusMessage> answers = AwaitAnswers(calls);
    // `answers[i]` is taken as the answer for `paths[i]`. A profile whose call failed is skipped,
    // and missing keys get the TProfile defaults: autoconnect true, priority 0, timestamp 0.
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const QDBusObjectPath& path = paths[static_cast<qsizetype>(i)];
        const QDBusMessage& reply = answers[i];
        if (!Answered(reply))
            continue;
        const QVariantMap connection = qdbus_cast<ProfileSettings>(reply.arguments().constFirst())
                                           .value(QStringLiteral("connection"));
        TProfile profile;
        profile.path = path.path().toStdString();
        profile.autoconnect = connection.value(QStringLiteral("autoconnect"), true).toBool();
        profile.priority = connection.value(QStringLiteral("autoconnect-priority"), 0).toInt();
        profile.timestamp = connection.value(QStringLiteral("timestamp"), 0).toULongLong();
        profiles.push_back(profile);
    }
    return profiles;
}

// Notes that NetworkManager's state may have changed; the waiting side asks it again.
class StateChanges : public QObject {
    Q_OBJECT
public:
    bool changed = false;

public slots:
    // Set by either signal; NetworkManagerActivate clears it before each wait and reads State
    // again after it.
    void Changed() { changed = true; }
};

} // namespace

// The type must match one of the four names exactly, case included. For example, "gsm" with
// metered 0 gives true, "802-3-ethernet" with NM_METERED_YES gives true, and "802-3-ethernet" with
// 0 gives false.
bool WorthClosing(const std::string& connectionType, std::uint32_t metered) {
    static constexpr std::array<const char*, 4> kDialUpLike = {"gsm", "cdma", "pppoe", "bluetooth"};
    const bool dialUpLike = std::any_of(kDialUpLike.begin(), kDialUpLike.end(),
                                        [&](const char* type) { return connectionType == type; });
    return dialUpLike || metered == NM_METERED_YES || metered == NM_METERED_GUESS_YES;
}

std::string ProfileToActivate(const std::vector<TProfile>& profiles) {
    const TProfile* best = nullptr;
    for (const TProfile& profile : profiles) {
        if (!profile.autoconnect)
            continue;
        // Compares (priority, timestamp) in that order. Only a strictly greater pair replaces
        // `best`, so on a full tie the earlier profile wins. For example, A(5, 100), B(5, 200) and
        // C(3, 900) pick B.
        if (best == nullptr || std::tie(profile.priority, profile.timestamp) >
                                   std::tie(best->priority, best->timestamp))
            best = &profile;
    }
    return best == nullptr ? std::string() : best->path;
}

std::optional<bool> NetworkManagerConnected() {
    const auto bus = ManagerBus();
    if (!bus)
        return std::nullopt;
    return Connected(*bus);
}

// False both when NetworkManager is absent and when the primary connection is not worth closing.
bool NetworkManagerCanClose() {
    const auto bus = ManagerBus();
    return bus && !ClosablePrimary(*bus).isEmpty();
}

std::optional<bool> NetworkManagerClose() {
    const auto bus = ManagerBus();
    if (!bus)
        return std::nullopt;
    const QString primary = ClosablePrimary(*bus);
    if (primary.isEmpty())
        return std::nullopt;
    // Deactivates the path read just above; any non-error reply counts as done.
    const QDBusMessage reply =
        Call(*bus, kManagerPath, kService, QStringLiteral("DeactivateConnection"),
             {QVariant::fromValue(QDBusObjectPath(primary))});
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool NetworkManagerActivate(int boundMs) {
    auto bus = ManagerBus();
    if (!bus)
        return false;
    const std::string profile = ProfileToActivate(Profiles(*bus));
    if (profile.empty())
        return false;
    // The signals are subscribed before ActivateConnection, so a change that happens between the
    // call and the wait is still noticed.
    StateChanges changes;
    // Any path: NetworkManager sends StateChanged from its manager object, some stand-ins
    // from their root.
    const bool stateWatched = bus->connect(
        kService, QString(), kService, QStringLiteral("StateChanged"), &changes, SLOT(Changed()));
    const bool propertiesWatched =
        bus->connect(kService, kManagerPath, kPropertiesInterface,
                     QStringLiteral("PropertiesChanged"), &changes, SLOT(Changed()));
    // A failed subscription is only traced: the timer still ends the wait at the bound.
    if (!stateWatched || !propertiesWatched)
        TraceFailure("NetworkManager", "changements d'état non suivis", "signal non connecté");
    // "/" for both the device and the specific object leaves those choices to NetworkManager.
    const QDBusObjectPath none(QStringLiteral("/"));
    const QDBusMessage reply =
        Call(*bus, kManagerPath, kService, QStringLiteral("ActivateConnection"),
             {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(profile))),
              QVariant::fromValue(none), QVariant::fromValue(none)});
    // When the activation is refused, this returns without waiting.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    // An unreadable State counts as not connected. If already connected, the loop below does not
    // run, but the timer is still started and stopped.
    bool connected = Connected(*bus).value_or(false);
    bool timedOut = false;
    // The lambda captures `timedOut` by reference; StopTimer runs before return so that it cannot
    // fire after this frame is gone.
    const TimerId bound = StartTimer(static_cast<unsigned>(boundMs), [&] { timedOut = true; });
    if (bound == 0) {
        TraceFailure("NetworkManager", NoTimerText, NoTimerKind);
        return connected;
    }
    // Without a signal to follow, the state is asked once more at the bound.
    while (!connected && !timedOut) {
        // Cleared before each wait so that only a signal arriving afterwards ends it. A signal
        // about any other property also wakes the loop, which then simply reads State again and
        // goes on waiting.
        changes.changed = false;
        TPowersock::ProcessMessagesUntil([&] { return changes.changed || timedOut; });
        connected = Connected(*bus).value_or(false);
    }
    // Harmless if the timer already fired: StopTimer finds no entry for it and does nothing.
    StopTimer(bound);
    return connected;
}

} // namespace tk::qt

#include "NetworkManager.moc"
