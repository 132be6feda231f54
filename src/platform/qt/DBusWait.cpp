// D-Bus answers awaited through TPowersock::ProcessMessagesUntil.
#include "platform/qt/DBusWait.h"

#include "platform/Psock.h"
#include "platform/Trace.h"
#include "platform/qt/Runtime.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QObject>

#include <cstddef>
#include <memory>

namespace tk::qt {

// `waiting` counts the calls still unanswered whose finished signal is connected; each watcher is
// the connection's context, so its lambda goes away with the watcher before `waiting` does.
std::vector<QDBusMessage> AwaitAnswers(const std::vector<QDBusPendingCall>& calls) {
    TheApplication(); // the answers come as the application's events
    std::size_t waiting = 0;
    std::vector<std::unique_ptr<QDBusPendingCallWatcher>> watchers;
    for (const QDBusPendingCall& call : calls) {
        auto watcher = std::make_unique<QDBusPendingCallWatcher>(call);
        // A call already answered adds nothing to the count: with two calls, one already finished,
        // `waiting` starts at 1.
        if (!watcher->isFinished()) {
            // The finished signal is what wakes the loop's wait: without it, none could come.
            const bool connected = static_cast<bool>(
                QObject::connect(watcher.get(), &QDBusPendingCallWatcher::finished, watcher.get(),
                                 [&waiting] { --waiting; }));
            if (connected)
                ++waiting;
            else
                TraceFailure("D-Bus", "réponse impossible à attendre", "signal non connecté");
        }
        watchers.push_back(std::move(watcher));
    }
    // The wait ends as soon as the last connected watcher has signalled.
    TPowersock::ProcessMessagesUntil([&waiting] { return waiting == 0; });
    std::vector<QDBusMessage> answers;
    answers.reserve(watchers.size());
    for (const auto& watcher : watchers) {
        // A watcher still unfinished, one whose signal could not be connected, gets an error
        // answer in its place, so answers stay aligned with calls.
        if (watcher->isFinished())
            answers.push_back(watcher->reply());
        else
            answers.push_back(
                QDBusMessage::createError(QDBusError::Failed, QStringLiteral("not awaited")));
    }
    return answers;
}

QDBusMessage AwaitAnswer(const QDBusPendingCall& call) {
    // One call always yields exactly one answer, so front() exists.
    return AwaitAnswers({call}).front();
}

} // namespace tk::qt
