// The qt backend's message loop services over Qt's event loop: one-shot timers as QObject
// timers, socket readiness through QSocketNotifier handed to the POSIX socket-notification state
// machine, and work from other threads as queued calls. Everything is dispatched by
// QCoreApplication::processEvents, from TApplication or from a dialog's own loop.
#include "platform/MessageLoop.h"
#include "platform/portable/LoopEnd.h"
#include "platform/portable/RunGuarded.h"
#include "platform/posix/Connecting.h"
#include "platform/posix/SocketNotifications.h"
#include "platform/qt/MessageLoop.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tk {

namespace {

// A watched socket's notifiers, enabled as its phase asks.
struct Notifiers {
    unsigned generation = 0;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
};

class LoopObject : public QObject {
public:
    std::map<int, std::function<void()>> timers;

protected:
    void timerEvent(QTimerEvent* event) override {
        const int id = event->timerId();
        killTimer(id); // one-shot
        auto it = timers.find(id);
        if (it == timers.end())
            return;
        auto onElapsed = std::move(it->second);
        timers.erase(it);
        RunGuarded(onElapsed);
    }
};

void EnableFor(SocketHandle socket, unsigned generation, posix::SocketPhase phase);

struct Loop {
    Loop() { watches.OnPhaseChange = EnableFor; }
    std::unique_ptr<LoopObject> object;
    posix::SocketWatches watches;
    std::map<SocketHandle, Notifiers> notifiers;
    // Unwatched notifiers wait here: one may be the sender whose signal is being handled.
    std::vector<std::unique_ptr<QSocketNotifier>> retired;
    int dispatching = 0;
    // Guards `object` against name-lookup threads that post before it exists.
    std::mutex postMutex;
};

// Made with the application, freed by EndMessageLoop while Qt is still whole.
Loop& TheLoop() {
    return TheOneLoop<Loop>::Get();
}

void EnableFor(SocketHandle socket, unsigned generation, posix::SocketPhase phase) {
    auto& notifiers = TheLoop().notifiers;
    auto it = notifiers.find(socket);
    if (it == notifiers.end() || it->second.generation != generation)
        return;
    const posix::SocketInterest interest = posix::InterestOf(phase);
    it->second.writable->setEnabled(interest.writable);
    it->second.readable->setEnabled(interest.readable);
}

// Notifiers retired while a handler runs are freed only once no handler is running.
template <class F> void Dispatching(F&& f) {
    auto& loop = TheLoop();
    ++loop.dispatching;
    f();
    --loop.dispatching;
}

} // namespace

namespace qt {

void StartLoop() {
    auto& loop = TheLoop();
    std::lock_guard lock(loop.postMutex);
    if (!loop.object)
        loop.object = std::make_unique<LoopObject>();
}

void FreeRetiredNotifiers() {
    auto& loop = TheLoop();
    if (loop.dispatching == 0)
        loop.retired.clear();
}

} // namespace qt

TimerId StartTimer(unsigned ms, std::function<void()> onElapsed) {
    auto& loop = TheLoop();
    if (!loop.object)
        return 0;
    const int interval = ms > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
    const int id = loop.object->startTimer(interval, Qt::PreciseTimer);
    if (id <= 0)
        return 0;
    loop.object->timers[id] = std::move(onElapsed);
    return static_cast<TimerId>(id);
}

void StopTimer(TimerId id) {
    auto& loop = TheLoop();
    if (!loop.object || id == 0 || id > static_cast<TimerId>(INT_MAX))
        return;
    const int qtId = static_cast<int>(id);
    if (loop.object->timers.erase(qtId) != 0)
        loop.object->killTimer(qtId);
}

void WatchSocket(SocketHandle s, SocketHandler handler) {
    UnwatchSocket(s);
    auto& loop = TheLoop();
    const unsigned generation = loop.watches.Watch(s, std::move(handler));
    const auto fd = static_cast<qintptr>(s);
    Notifiers notifiers{generation, std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read),
                        std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write)};
    notifiers.readable->setEnabled(false);
    notifiers.writable->setEnabled(false);
    QObject::connect(notifiers.readable.get(), &QSocketNotifier::activated,
                     notifiers.readable.get(), [s, generation] {
                         Dispatching([&] { TheLoop().watches.Readable(s, generation, false); });
                     });
    QObject::connect(
        notifiers.writable.get(), &QSocketNotifier::activated, notifiers.writable.get(),
        [s, generation] { Dispatching([&] { TheLoop().watches.Writable(s, generation); }); });
    loop.notifiers[s] = std::move(notifiers);
}

void UnwatchSocket(SocketHandle s) {
    auto& loop = TheLoop();
    loop.watches.Unwatch(s);
    auto it = loop.notifiers.find(s);
    if (it == loop.notifiers.end())
        return;
    // Disabled at once: the socket is closed next and its number may come back for a new one.
    for (auto* notifier : {&it->second.readable, &it->second.writable}) {
        (*notifier)->setEnabled(false);
        loop.retired.push_back(std::move(*notifier));
    }
    loop.notifiers.erase(it);
}

void PostToLoop(std::function<void()> work) {
    auto& loop = TheLoop();
    std::lock_guard lock(loop.postMutex);
    if (!loop.object)
        return; // no loop yet: nobody can be waiting for the answer
    QMetaObject::invokeMethod(
        loop.object.get(), [work = std::move(work)] { RunGuarded(work); }, Qt::QueuedConnection);
}

void FreeMessageLoop() {
    if (Loop* loop = TheOneLoop<Loop>::Slot()) {
        // Notifiers before the object their signals may be queued for; timers die with it.
        loop->notifiers.clear();
        loop->retired.clear();
    }
    TheOneLoop<Loop>::Free();
}

namespace posix {
void ConnectStarted(SocketHandle s) {
    TheLoop().watches.ConnectStarted(s);
}
} // namespace posix

} // namespace tk
