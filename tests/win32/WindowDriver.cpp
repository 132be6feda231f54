// Test helpers for the Win32 toolkit (see WindowDriver.h).
#include "win32/WindowDriver.h"

#include "win32/tools/Wide.h"

#include <algorithm>
#include <map>

namespace wintest {

// One extra character makes room for the terminating null that GetWindowTextW writes; the string
// is then cut back to length.
std::wstring WideTextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string TextOf(HWND window) {
    return Utf8(WideTextOf(window));
}

// Class names longer than 63 characters come back truncated.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The walk goes from GW_CHILD through GW_HWNDNEXT, so only direct children are visited. Classes
// are compared case-insensitively, and the result is sorted by left edge in the parent's
// coordinates.
std::vector<HWND> ChildrenOf(HWND parent, const wchar_t* windowClass) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        if (lstrcmpiW(ClassOf(child).c_str(), windowClass) == 0)
            found.push_back(child);
    std::sort(found.begin(), found.end(),
              [](HWND a, HWND b) { return ChildRect(a).left < ChildRect(b).left; });
    return found;
}

// Only this thread's top-level windows are enumerated. The first visible one of class #32770, the
// dialog class, stops the enumeration when the callback returns FALSE.
HWND FindBox() {
    HWND box = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            if (ClassOf(window) == L"#32770" && IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&box));
    return box;
}

RECT ChildRect(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // Passing a count of two maps both corners of the screen rectangle into the parent's client
    // coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

namespace {
// A thread timer's callback gets only the timer id, so this map leads from the id back to its
// driver.
std::map<UINT_PTR, BoxDriver*>& Drivers() {
    static std::map<UINT_PTR, BoxDriver*> drivers;
    return drivers;
}
} // namespace

BoxDriver::BoxDriver(std::function<void(HWND)> act) : act_(std::move(act)) {
    // With no window, SetTimer makes a thread timer with a fresh id that fires every 20 ms. Its
    // WM_TIMER is dispatched by whatever loop is running on this thread, including a modal box's
    // loop.
    timer_ = SetTimer(nullptr, 0, 20, &BoxDriver::Tick);
    Drivers()[timer_] = this;
}

// Once the id is erased, a late Tick for it finds no driver and returns.
BoxDriver::~BoxDriver() {
    KillTimer(nullptr, timer_);
    Drivers().erase(timer_);
}

// Before acting, Tick waits for a box and runs act on it once. After acting, it destroys the box
// if it is still visible more than 2000 ms later.
void CALLBACK BoxDriver::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = Drivers().find(id);
    if (found == Drivers().end())
        return;
    BoxDriver& driver = *found->second;
    if (!driver.acted_) {
        HWND box = FindBox();
        if (box == nullptr)
            return;
        // Keys reach a box once it is active, which a loaded Wine makes it a little after it
        // shows; one that never gets the focus is acted on anyway after two seconds.
        if (driver.seenAt_ == 0)
            driver.seenAt_ = GetTickCount();
        // The tick differences are unsigned, so they stay correct when GetTickCount wraps around.
        if (!IsChild(box, GetFocus()) && GetTickCount() - driver.seenAt_ < 2000)
            return;
        driver.box_ = box;
        driver.acted_ = true;
        driver.actedAt_ = GetTickCount();
        driver.act_(box);
    } else if (IsWindow(driver.box_) && IsWindowVisible(driver.box_) &&
               GetTickCount() - driver.actedAt_ > 2000) {
        driver.forcedClosed_ = true;
        DestroyWindow(driver.box_);
    }
}

// In lParam, the repeat count of 1 is in the low bits and the scan code in bits 16 to 23. The
// key-up message also sets bits 30 and 31, previous state and transition.
void PostKey(HWND target, WPARAM key) {
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, key, 1 | (static_cast<LPARAM>(scan) << 16));
    PostMessageW(target, WM_KEYUP, key, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
}

void PostSysChar(HWND target, wchar_t letter) {
    PostMessageW(target, WM_SYSCHAR, letter, 1 | (1LL << 29)); // bit 29: Alt is down
}

} // namespace wintest
