// The fake backend's message loop (poll()), as the rest of the fake backend sees it.
#pragma once

#include "platform/MessageLoop.h"

namespace tk::fake {

// Dispatches every timer, socket notification and posted work that is due; returns when
// nothing is left.
void DispatchPendingMessages();
// Sleeps until a timer is due, a watched socket is ready or work is posted.
void WaitForMessage();

// Tells the handler watching `s` of an event, as the loop would (scripted sockets).
void NotifySocket(SocketHandle s, SocketEvent event, int error);
// Notes in ConnectionAttempts that the attempt on `s` connected.
void NoteConnected(SocketHandle s);
// Forgets the scripted names and servers and the recorded attempts (Reset).
void ResetScriptedSockets();

} // namespace tk::fake
