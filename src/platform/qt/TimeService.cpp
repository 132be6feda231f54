// Setting the clock through systemd-timedated, as the desktops' own date settings do.
#include "platform/qt/TimeService.h"

#include "platform/qt/DBusWait.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <limits>

namespace tk::qt {

namespace {

const QString Service = QStringLiteral("org.freedesktop.timedate1");
const QString Path = QStringLiteral("/org/freedesktop/timedate1");
const QString Interface = QStringLiteral("org.freedesktop.timedate1");
const QString AutomaticSyncError =
    QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled");

// libdbus takes INT_MAX as "no time limit": the answer waits on an administrator.
constexpr int NoTimeLimit = std::numeric_limits<int>::max();

} // namespace

TClockSetting AskTimeService(std::chrono::microseconds correction) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return TClockSetting::Refused;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "SetTime");
    const bool relative = true;
    const bool interactive = true;
    call << static_cast<qint64>(correction.count()) << relative << interactive;
    call.setInteractiveAuthorizationAllowed(true);

    // The window goes on being drawn while polkit's password dialog is open.
    const QDBusMessage answer = AwaitAnswer(bus.asyncCall(call, NoTimeLimit));
    if (answer.type() == QDBusMessage::ReplyMessage)
        return TClockSetting::Accepted;
    return answer.errorName() == AutomaticSyncError ? TClockSetting::RefusedAutomaticSync
                                                    : TClockSetting::Refused;
}

} // namespace tk::qt
