// NetworkManager over Qt's D-Bus module. Every call is bounded; NetworkManager not running (or
// no system bus) is an answer, not a failure.
#include "platform/qt/NetworkManager.h"

#include "platform/qt/Runtime.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <tuple>

namespace tk::qt {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A local service answers at once; this only bounds a stuck one.
constexpr int kCallBoundMs = 5000;

using ProfileSettings = QMap<QString, QVariantMap>;

std::optional<QDBusConnection> ManagerBus() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return std::nullopt;
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(kService);
    if (!running.isValid() || !running.value())
        return std::nullopt;
    return bus;
}

QDBusMessage Call(const QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kCallBoundMs);
}

bool Answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

std::optional<QVariant> Property(const QDBusConnection& bus, const QString& path,
                                 const QString& interface, const QString& name) {
    const QDBusMessage reply =
        Call(bus, path, kPropertiesInterface, QStringLiteral("Get"), {interface, name});
    if (!Answered(reply))
        return std::nullopt;
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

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
    if (path.isEmpty() || path == QStringLiteral("/"))
        return {};
    const auto type = Property(bus, path, kActiveInterface, QStringLiteral("Type"));
    const auto metered = Property(bus, kManagerPath, kService, QStringLiteral("Metered"));
    const bool worth = WorthClosing(type ? type->toString().toStdString() : std::string(),
                                    metered ? metered->toUInt() : 0);
    return worth ? path : QString();
}

std::vector<TProfile> Profiles(const QDBusConnection& bus) {
    qDBusRegisterMetaType<ProfileSettings>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    std::vector<TProfile> profiles;
    const QDBusMessage list =
        Call(bus, kSettingsPath, kSettingsInterface, QStringLiteral("ListConnections"));
    if (!Answered(list))
        return profiles;
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(list.arguments().constFirst());
    for (const QDBusObjectPath& path : paths) {
        const QDBusMessage reply =
            Call(bus, path.path(), kProfileInterface, QStringLiteral("GetSettings"));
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

// Ends its loop once NetworkManager reports global connectivity.
class ConnectivityWait : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityWait(const QDBusConnection& bus) : bus_(bus) {}
    QEventLoop loop;

public slots:
    void Recheck() {
        if (Connected(bus_).value_or(false))
            loop.quit();
    }

private:
    QDBusConnection bus_;
};

} // namespace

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

bool NetworkManagerCanClose() {
    const auto bus = ManagerBus();
    return bus && !ClosablePrimary(*bus).isEmpty();
}

bool NetworkManagerClose() {
    const auto bus = ManagerBus();
    if (!bus)
        return false;
    const QString primary = ClosablePrimary(*bus);
    if (primary.isEmpty())
        return false;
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
    TheApplication(); // the wait below runs the application's loop
    ConnectivityWait wait(*bus);
    // Any path: NetworkManager sends StateChanged from its manager object, some stand-ins
    // from their root.
    bus->connect(kService, QString(), kService, QStringLiteral("StateChanged"), &wait,
                 SLOT(Recheck()));
    bus->connect(kService, kManagerPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"),
                 &wait, SLOT(Recheck()));
    const QDBusObjectPath none(QStringLiteral("/"));
    const QDBusMessage reply =
        Call(*bus, kManagerPath, kService, QStringLiteral("ActivateConnection"),
             {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(profile))),
              QVariant::fromValue(none), QVariant::fromValue(none)});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    if (!Connected(*bus).value_or(false)) {
        QTimer::singleShot(boundMs, &wait.loop, &QEventLoop::quit);
        wait.loop.exec();
    }
    return Connected(*bus).value_or(false);
}

} // namespace tk::qt

#include "NetworkManager.moc"
