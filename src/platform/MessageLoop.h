// Services of the GUI thread's message loop used by components: one-shot timers, socket
// notifications and work posted from other threads. Every callback runs on the GUI thread,
// from Application->ProcessMessages(), in the order the messages arrived. backend
#pragma once

#include "platform/Sockets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tk {

using TimerId = std::uintptr_t; // 0: no timer

// Starts a one-shot timer of `ms` milliseconds, counted from this call; `onElapsed` runs once
// when it elapses (only while messages are processed). Returns 0 when the system refuses one.
TimerId StartTimer(unsigned ms, std::function<void()> onElapsed);
// The failure of a wait whose timer the system refused: "Aucun timer".
inline constexpr const char* NoTimerText = "Aucun timer";
inline constexpr const char* NoTimerKind = "minuterie refusée par le système";
// Cancels a timer; harmless for one that already elapsed.
void StopTimer(TimerId id);

enum class SocketEvent { Connect, Read, Write, Close };
// `error` is 0 or the system's error number carried by the notification.
using SocketHandler = std::function<void(SocketEvent event, int error)>;

// Asks for notifications as WSAAsyncSelect(FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) gives
// them: Connect once with a connection's outcome; Write once it can send; Read when data
// waits (again after a Receive that leaves data behind); Close once when the peer has closed,
// after Read has announced the data before it.
void WatchSocket(SocketHandle s, SocketHandler handler);
// Stops the notifications of a socket; call it before closing the socket.
void UnwatchSocket(SocketHandle s);

// Thread-safe: `work` runs on the GUI thread from the loop, which must still be there.
void PostToLoop(std::function<void()> work);

// What a thread that may finish after the loop has ended (a name lookup) posts through: the
// mailbox outlives the loop, and once the loop has ended what is posted is dropped, so a late
// thread touches nothing that is gone. Taken on the GUI thread; Post from any thread.
class TLoopMailbox {
public:
    void Post(std::function<void()> work);
    void Close(); // from now on, Post drops the work

private:
    std::mutex mutex_;
    bool open_ = true;
};
std::shared_ptr<TLoopMailbox> LoopMailbox();
// True while something besides the loop holds its mailbox: a thread that may still post (a
// name lookup on its way). GUI thread only.
bool LoopMailboxInUse();

// Ends the loop, at the end of the program once every component is gone: the mailbox is
// closed, then timers, watches and posted work are dropped and the loop's own resources (its
// hidden window, pipe or Qt objects) freed. A later use of the loop starts a new one.
void EndMessageLoop();

} // namespace tk
