// Waiting for D-Bus answers in the toolkit's own message loop, as the socket component waits:
// the window goes on being drawn and used, and no nested event loop is made.
#pragma once

#include <QDBusMessage>
#include <QDBusPendingCall>

#include <vector>

namespace tk::qt {

// Processes messages until every call has its answer and returns those answers, in order.
// Each call is bounded by the timeout it was made with (QDBusConnection::asyncCall): past it
// D-Bus gives an error answer. A call that can no longer be watched comes back as an error
// answer at once, with a diagnostics line.
std::vector<QDBusMessage> AwaitAnswers(const std::vector<QDBusPendingCall>& calls);
QDBusMessage AwaitAnswer(const QDBusPendingCall& call);

} // namespace tk::qt
