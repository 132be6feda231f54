// The QApplication: made once, with the program's icon and the loop's object.
#include "platform/qt/Runtime.h"
#include "platform/qt/MessageLoop.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

// Outside any namespace, as Qt's resource macro requires.
static void LoadResources() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    Q_INIT_RESOURCE(Pendulix);
    Q_INIT_RESOURCE(QtConf);
}

namespace tk::qt {

namespace {

// The program takes no arguments; Qt only wants a name to show in its own messages.
int argc = 1;
char programName[] = "pendulix";
char* argv[] = {programName, nullptr};

bool exiting = false;

QApplication* MakeApplication() {
    // A session bus belongs to a user's session, never to root: without an address, the D-Bus
    // library would start one, or take the address that any client of the X display names
    // (which may be a program to run). The address given here leads nowhere.
    if (::geteuid() == 0)
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null");
    // Qt loads plugins from its installed folder only: an elevated run must not load code put
    // in the program's folder or in one its environment names. The paths come from the qt.conf
    // built in (so none beside the program is read), and the list set here replaces the one
    // Qt makes. Making the application, Qt then adds the program's own folder to that list,
    // before it loads any plugin, unless the folder was in the list being replaced; only
    // QT_PLUGIN_PATH can put it there. That variable is a ':'-separated list, so the folder is
    // named through an open descriptor (/proc/self/fd/N, which Qt resolves to the folder's real
    // path), whatever characters its name holds.
    LoadResources();
    qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    const QString plugins = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath();
    const QByteArray folder = QFile::encodeName(
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2));
    const int folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        qFatal("pendulix: cannot open the program's folder (errno %d)", errno);
    const QByteArray named = "/proc/self/fd/" + QByteArray::number(folderFd);
    // Checked before any plugin can load: Qt drops the folder only if it reads the same path.
    if (QFile::encodeName(QDir(QFile::decodeName(named)).canonicalPath()) != folder)
        qFatal("pendulix: the program's folder cannot be kept out of Qt's plugin search");
    qputenv("QT_PLUGIN_PATH", named);
    QCoreApplication::setLibraryPaths({plugins});
    auto* application = new QApplication(argc, argv);
    qunsetenv("QT_PLUGIN_PATH");
    ::close(folderFd);
    if (QCoreApplication::libraryPaths() != QStringList{plugins})
        qFatal("pendulix: Qt searched for plugins outside %s", qPrintable(plugins));
    // Registered after Qt has loaded its plugin, so it runs before their statics go.
    std::atexit([] { exiting = true; });
    // Termination is the program's own decision (its main window's close box), not Qt's.
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName("pendulix");
    StartLoop();
    return application;
}

} // namespace

void PrepareToShow() {
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    LoadResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pendulix/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

bool Exiting() {
    return exiting;
}

QApplication& TheApplication() {
    static QApplication* application = MakeApplication();
    return *application;
}

} // namespace tk::qt
