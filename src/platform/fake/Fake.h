// The fake backend's controls, for tests: a journal of what the program did to the platform,
// scripted dialog answers, a fake clock, a scripted dial-up service, and GUI events to deliver
// while messages are processed. Nothing here touches a real clock or shows a window.
#pragma once

#include "platform/Dialogs.h"
#include "platform/MonotonicClock.h"
#include "platform/SystemTime.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tk::fake {

// What the program did that a user or the system would see, in order, one short line each:
// window caption, shown/hidden, enabled/disabled ("Form1 shown", "Button1 disabled"),
// "ProcessMessages", message and error boxes ("dialog Information: ..."), SetSystemTime with
// its value and outcome, the taskbar notice, and the dial-up calls ("InternetAutodial(2,
// Form1)"). Clock reads, timers, sockets and files are not journaled. Repeated
// "ProcessMessages" lines are kept as one.
std::vector<std::string>& Journal();

// Every diagnostics line the program wrote (Trace.h), in order.
std::vector<std::string>& Diagnostics();

struct ShownDialog {
    std::string caption; // "Erreur", "Information", "Confirmation", or the title of an error box
    std::string text;
    TMsgDlgButtons buttons = mbOK;
    bool errorBox = false; // the default error display rather than a message dialog
    int answer = mrNone;
};
std::vector<ShownDialog>& Dialogs();
// Answers for the next message dialogs, in order; a dialog without one gets its default
// button (mrOk, or mrYes for a question). RaiseError makes that dialog raise an Exception
// (SimulatedFailureText), standing for any failure inside a stage.
std::deque<int>& DialogAnswers();
inline constexpr int RaiseError = -1;
inline constexpr const char* SimulatedFailureText = "Panne simulée";

struct Clock {
    SYSTEMTIME now{2024, 1, 1, 15, 12, 0, 0, 0};    // what GetSystemTime reads (UTC)
    bool refuse = false;                            // SetSystemTime fails, as without the right
    TClockSetting refusal = TClockSetting::Refused; // what a refused SetSystemTime answers
    std::vector<SYSTEMTIME> set;                    // every value SetSystemTime was given
    std::vector<SYSTEMTIME> readAt;                 // and the reading each was computed against
    std::vector<MonotonicClock::time_point> setAt;  // and when (monotonic) each was given
    int taskbarNotices = 0;
    int localOffsetMinutes = 0; // local time = UTC + this
};
Clock& TheClock();

// The monotonic clock (MonotonicClock::now()). Undriven, it follows the machine's steady clock.
// Driven, it is a variable that moves only when a test advances it (for instance from a
// client's OnConnect, standing for a server that takes its time) and when the message loop
// would sleep: with no socket waiting for its peer, the loop moves it straight to the next
// timer instead of sleeping; while a socket waits, the loop sleeps for real and moves it by the
// time slept when nothing came. So a run's waits cost no real time. A name lookup takes no
// time on it: while a lookup's thread is away the loop glances for its answer in real time
// and leaves the clock alone, so tests that drive it give dotted addresses or scripted names.
struct MonotonicState {
    bool driven = false;
    MonotonicClock::time_point now{}; // the reading while driven
};
MonotonicState& TheMonotonicClock();
// From now on driven, starting from the current reading.
void DriveMonotonicClock();
void AdvanceMonotonicClock(MonotonicClock::duration by);

struct DialUpService {
    bool connected = true;    // what InternetGetConnectedState answers
    bool dialSucceeds = true; // what InternetAutodial answers
    bool canHangUp = true;    // what InternetCanHangUp answers
};
DialUpService& TheDialUp();

// Scripted servers. A scripted name resolves to its addresses (IPv4 or IPv6 text), in the order
// given, as the system's resolver would list them. A connection to a scripted server never
// leaves the process: it ends as scripted, `delay` after it was started (on the monotonic
// clock, so a driven clock makes it cost no real time). Other names and addresses use the
// system's resolver and sockets.
enum class ServerBehaviour {
    Refuse,      // the connection is refused (ECONNREFUSED)
    Unreachable, // the attempt never ends (its packets are dropped)
    Silent,      // accepts and never sends
    CloseEmpty,  // accepts and closes without sending
    Answer,      // accepts, sends `answer` and closes
};
struct ServerScript {
    ServerBehaviour behaviour = ServerBehaviour::Answer;
    std::string answer;
    std::chrono::milliseconds delay{0};
};
void ScriptName(const std::string& name, const std::vector<std::string>& addresses);
// The server at `address` on `port` (0: every port without a script of its own).
void ScriptServer(const std::string& address, std::uint16_t port, ServerScript script);

// Every connection attempt the program started, scripted or not, in order: where to, when
// (monotonic), whether it connected, and when its socket was closed.
struct ConnectionAttempt {
    std::string address;
    std::uint16_t port = 0;
    MonotonicClock::time_point startedAt{};
    bool connected = false;
    std::optional<MonotonicClock::time_point> closedAt;
};
std::vector<ConnectionAttempt> ConnectionAttempts();

// Work to do (as a user would: a click, the close box) at the next ProcessMessages.
std::deque<std::function<void()>>& PendingEvents();

// The program file's full path, as ExeName() gives it.
void SetExeName(std::string path);
const std::string& TheExeName();

// Forgets everything above and starts again from the defaults (the monotonic clock undriven).
void Reset();

// "2024-01-15 12:34:56.000" — how the journal writes a clock record.
std::string Describe(const SYSTEMTIME& t);

} // namespace tk::fake
