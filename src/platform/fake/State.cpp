// The fake backend's recorded state and scripts.
#include "platform/fake/Fake.h"
#include "platform/fake/Loop.h"

#include <cstdio>

namespace tk::fake {

namespace {
// One static State holds every record and script of the fake backend. Reset assigns a default
// State, so each field's initialiser is also its value after a reset.
struct State {
    std::vector<std::string> journal;
    std::vector<std::string> diagnostics;
    std::vector<ShownDialog> dialogs;
    std::deque<int> answers;
    Clock clock;
    MonotonicState monotonic;
    DialUpService dialUp;
    std::deque<std::function<void()>> events;
    std::string exeName = "/opt/pendulix/Pendulix";
};
// A function-local static, built on the first call, so every accessor below shares the one
// instance.
State& state() {
    static State s;
    return s;
}
} // namespace

std::vector<std::string>& Journal() {
    return state().journal;
}
std::vector<std::string>& Diagnostics() {
    return state().diagnostics;
}
std::vector<ShownDialog>& Dialogs() {
    return state().dialogs;
}
std::deque<int>& DialogAnswers() {
    return state().answers;
}
Clock& TheClock() {
    return state().clock;
}
MonotonicState& TheMonotonicClock() {
    return state().monotonic;
}
// MonotonicClock::now() is read before driven is set, so the frozen value starts at the steady
// clock's current reading. If the clock is already driven, that read returns the stored value,
// which is kept.
void DriveMonotonicClock() {
    auto& monotonic = state().monotonic;
    monotonic.now = MonotonicClock::now();
    monotonic.driven = true;
}
// Moves only the stored value. MonotonicClock::now() reports it only once DriveMonotonicClock has
// set driven.
void AdvanceMonotonicClock(MonotonicClock::duration by) {
    state().monotonic.now += by;
}
DialUpService& TheDialUp() {
    return state().dialUp;
}
std::deque<std::function<void()>>& PendingEvents() {
    return state().events;
}
void SetExeName(std::string path) {
    state().exeName = std::move(path);
}
const std::string& TheExeName() {
    return state().exeName;
}
// The socket tables live outside State, so they are cleared by their own call.
void Reset() {
    state() = State{};
    ResetScriptedSockets();
}

// The fields are zero-padded to fixed widths: 23 characters for in-range values. Larger values
// widen the text, and snprintf cuts it at 63 characters.
std::string Describe(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

} // namespace tk::fake
