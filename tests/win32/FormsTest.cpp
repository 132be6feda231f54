// The Win32 form, button and list box, on the program's own window (TForm1), and the
// application object's message pump.
#include "platform/Forms.h"
#include "app/Unit1.h"
#include "platform/StdCtrls.h"
#include "platform/win32/Resources.h"
#include "win32/WindowDriver.h"

#include <gtest/gtest.h>

#include <ostream>

#include <thread>

namespace {

using namespace tk;

// Converts a layout size given at 96 dpi to the screen's vertical dpi, rounding with MulDiv. For
// example, at 144 dpi, Scaled(379) is 379*144/96 = 568.5, which rounds to 569.
int Scaled(int pixels) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return MulDiv(pixels, dpi, 96);
}

// The program's own window, built as CreateForm builds it but without FormCreate (no settings
// read, no run); a click on its button is only counted.
class TTestForm : public TForm1 {
public:
    // The click handler is replaced before CreateHandle makes the window and its children. The
    // form is never shown here, so each test shows it when it needs to.
    TTestForm() : TForm1(nullptr) {
        Button1.OnClick = [this](TObject* sender) {
            ++clicks;
            lastSender = sender;
        };
        CreateHandle();
    }
    HWND Window() const { return reinterpret_cast<HWND>(Handle()); }
    // ButtonWindow and ListWindow take the leftmost child of that class, as ordered by ChildrenOf.
    HWND ButtonWindow() const { return wintest::ChildrenOf(Window(), L"Button").at(0); }
    HWND ListWindow() const { return wintest::ChildrenOf(Window(), L"ListBox").at(0); }

    // These count clicks and record the sender of the last one, so the tests can check what the
    // replaced OnClick received.
    int clicks = 0;
    TObject* lastSender = nullptr;
};

// Asks the window for its font with WM_GETFONT and reads that font's LOGFONTW. If the window
// returns no font, GetObjectW fails and the zeroed structure is returned.
LOGFONTW FontOf(HWND window) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// 379 by 85 is the layout's client size at 96 dpi; the client rectangle starts at 0,0, so right
// and bottom are the width and height.
TEST(Form, ClientAreaIsTheLayoutsSizeAtTheScreensDpi) {
    TTestForm form;
    RECT client{};
    GetClientRect(form.Window(), &client);
    EXPECT_EQ(client.right, Scaled(379));
    EXPECT_EQ(client.bottom, Scaled(85));
}

// All bits in present must be set in the window style, and every bit in absent must be clear.
struct BorderCase {
    const char* name;
    TBorderStyle border;
    unsigned icons;
    LONG_PTR present;
    LONG_PTR absent;
};

// PrintTo lets gtest print a case by its name.
void PrintTo(const BorderCase& c, std::ostream* os) {
    *os << c.name;
}

class FormBorder : public testing::TestWithParam<BorderCase> {};

// Border style and icons are set before CreateHandle, so the window is created with the style they
// call for.
TEST_P(FormBorder, GivesTheWindowStyles) {
    const BorderCase& c = GetParam();
    TForm form(nullptr);
    form.ClientWidth = 100;
    form.ClientHeight = 50;
    form.BorderStyle = c.border;
    form.BorderIcons = c.icons;
    form.CreateHandle();
    const LONG_PTR style = GetWindowLongPtrW(reinterpret_cast<HWND>(form.Handle()), GWL_STYLE);
    EXPECT_EQ(style & c.present, c.present);
    EXPECT_EQ(style & c.absent, 0);
}

// SingleAsksMaximizeInVain checks that a single border drops WS_MAXIMIZEBOX even when biMaximize
// is asked for. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Borders, FormBorder,
    testing::Values(
        BorderCase{"SingleWithMinimize", TBorderStyle::bsSingle, biSystemMenu | biMinimize,
                   WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_MAXIMIZEBOX | WS_THICKFRAME},
        BorderCase{"SingleAsksMaximizeInVain", TBorderStyle::bsSingle,
                   biSystemMenu | biMinimize | biMaximize, WS_CAPTION | WS_SYSMENU,
                   WS_MAXIMIZEBOX | WS_THICKFRAME},
        BorderCase{"Sizeable", TBorderStyle::bsSizeable, biSystemMenu | biMinimize | biMaximize,
                   WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 0},
        BorderCase{"NoSystemMenu", TBorderStyle::bsSingle, 0, WS_CAPTION,
                   WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX}),
    [](const testing::TestParamInfo<BorderCase>& info) { return std::string(info.param.name); });

TEST(Form, IsHiddenUntilShownThenCentredOnTheScreen) {
    TTestForm form;
    const HWND window = form.Window();
    EXPECT_FALSE(IsWindowVisible(window));
    form.SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(window));
    RECT frame{}, area{};
    GetWindowRect(window, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Centres are compared as halves with a 1-pixel tolerance. For example, a frame from 100 to
    // 501 has a centre of 300.5.
    EXPECT_NEAR((frame.left + frame.right) / 2.0, (area.left + area.right) / 2.0, 1.0);
    EXPECT_NEAR((frame.top + frame.bottom) / 2.0, (area.top + area.bottom) / 2.0, 1.0);
    form.SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(form.Window(), window) << "the handle outlives hiding";
}

// Left and Top are the frame's position on the screen, not the client area's.
TEST(Form, WithoutCentringTakesItsStoredPlace) {
    TForm form(nullptr);
    form.Left = 40;
    form.Top = 30;
    form.ClientWidth = 100;
    form.ClientHeight = 50;
    form.CreateHandle();
    form.SetVisible(true);
    RECT frame{};
    GetWindowRect(reinterpret_cast<HWND>(form.Handle()), &frame);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 30);
}

// The narrow caption is converted for the Unicode window, so é and à arrive as U+00E9 and U+00E0.
TEST(Form, CaptionReachesTheWindowInUnicode) {
    TTestForm form;
    EXPECT_EQ(wintest::WideTextOf(form.Window()), L"Form1");
    form.SetCaption("Pendulix");
    EXPECT_EQ(wintest::WideTextOf(form.Window()), L"Pendulix");
    form.SetCaption("Réglé à l'heure");
    EXPECT_EQ(wintest::WideTextOf(form.Window()), L"R\u00e9gl\u00e9 \u00e0 l'heure");
}

TEST(Form, HasTheButtonFaceBackgroundAndTheProgramsIcon) {
    TTestForm form;
    const HWND window = form.Window();
    // A class background given as a system colour is stored as that colour's index plus one.
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    // With LR_SHARED, loading the same icon resource at the same size returns one shared handle,
    // so the handles can be compared directly.
    const auto ours = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PENDULIX), IMAGE_ICON,
                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    ASSERT_NE(ours, nullptr) << "the test program carries the program's resources";
    EXPECT_EQ(icon, ours);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)), ours);
}

// Eight points at 96 dpi is 8*96/72 = 10.67, which rounds to 11 pixels. A negative lfHeight gives
// the character height rather than the cell height.
TEST(Form, FontIsMsSansSerifEightPoints) {
    TTestForm form;
    const LOGFONTW font = FontOf(form.Window());
    EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -Scaled(11));
}

// Fourteen points is 14*96/72 = 18.67, which rounds to 19 pixels at 96 dpi. The position and size
// are those of the layout, scaled to the screen.
TEST(Button, HasItsLayoutTextAndArialFourteenPoints) {
    TTestForm form;
    const HWND button = form.ButtonWindow();
    EXPECT_EQ(wintest::WideTextOf(button), L"Mets mon PC \u00e0 l'heure !");
    const RECT place = wintest::ChildRect(button);
    EXPECT_EQ(place.left, Scaled(16));
    EXPECT_EQ(place.top, Scaled(16));
    EXPECT_EQ(place.right - place.left, Scaled(345));
    EXPECT_EQ(place.bottom - place.top, Scaled(49));
    const LOGFONTW font = FontOf(button);
    EXPECT_STREQ(font.lfFaceName, L"Arial");
    EXPECT_EQ(font.lfHeight, -Scaled(19));
    EXPECT_TRUE(GetWindowLongPtrW(button, GWL_STYLE) & WS_TABSTOP);
}

// A bare TButton with the form as its parent and no font of its own ends up with the form's MS
// Sans Serif.
TEST(Button, TakesTheFormsFontWithParentFont) {
    TForm plain(nullptr);
    plain.ClientWidth = 100;
    plain.ClientHeight = 50;
    TButton button(nullptr, &plain);
    button.Width = 80;
    button.Height = 25;
    plain.CreateHandle();
    EXPECT_STREQ(
        FontOf(wintest::ChildrenOf(reinterpret_cast<HWND>(plain.Handle()), L"Button").at(0))
            .lfFaceName,
        L"MS Sans Serif");
}

// ProcessMessages runs anything the click left in the queue before the count is checked.
TEST(Button, ClickFiresOnClickWithTheButtonAsSender) {
    TTestForm form;
    form.SetVisible(true);
    SendMessageW(form.ButtonWindow(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.lastSender, &form.Button1);
}

// A disabled button's window is disabled as well, so the BM_CLICK sent to it must not reach
// OnClick.
TEST(Button, DisabledIgnoresAClickUntilEnabledAgain) {
    TTestForm form;
    form.SetVisible(true);
    form.Button1.SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(form.ButtonWindow()));
    SendMessageW(form.ButtonWindow(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(form.clicks, 0);
    form.Button1.SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(form.ButtonWindow()));
    SendMessageW(form.ButtonWindow(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(form.clicks, 1);
}

// SetForegroundWindow and the messages that follow it activate the form, which is expected to put
// the focus on the button. Each posted key is a down and up pair that the pump delivers.
TEST(Button, HasTheFocusAndAnswersEnterAndSpace) {
    TTestForm form;
    form.SetVisible(true);
    SetForegroundWindow(form.Window());
    Application->ProcessMessages();
    ASSERT_EQ(GetFocus(), form.ButtonWindow());
    wintest::PostKey(GetFocus(), VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(form.clicks, 1);
    wintest::PostKey(GetFocus(), VK_SPACE);
    Application->ProcessMessages();
    EXPECT_EQ(form.clicks, 2);
}

// The list box is created with its layout position and size but stays hidden even after the form
// is shown.
TEST(ListBox, ExistsButIsNeverShown) {
    TTestForm form;
    form.SetVisible(true);
    const HWND list = form.ListWindow();
    EXPECT_FALSE(IsWindowVisible(list));
    const RECT place = wintest::ChildRect(list);
    EXPECT_EQ(place.left, Scaled(200));
    EXPECT_EQ(place.top, Scaled(8));
    EXPECT_EQ(place.right - place.left, Scaled(121));
    EXPECT_EQ(place.bottom - place.top, Scaled(50));
}

// WM_SYSCOMMAND is sent, so it has been handled by the time SendMessageW returns. The form hides,
// but the application is not told to end.
TEST(Form, CloseBoxHidesAFormThatIsNotTheMainOne) {
    TTestForm form;
    form.SetVisible(true);
    SendMessageW(form.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(IsWindowVisible(form.Window()));
    EXPECT_TRUE(IsWindow(form.Window())) << "closing hides, the window stays";
    EXPECT_FALSE(Application->Terminated());
}

// The windows are destroyed when the form goes out of scope; the child button goes as well as the
// form's own window.
TEST(Form, DestroysItsWindows) {
    HWND window = nullptr;
    HWND button = nullptr;
    {
        TTestForm form;
        window = form.Window();
        button = form.ButtonWindow();
    }
    EXPECT_FALSE(IsWindow(button));
    EXPECT_FALSE(IsWindow(window));
}

// A full path starts with a drive letter and ":\". "win32_tests.exe" is exactly 15 characters, so
// the last 15 characters must match it.
TEST(Application, ExeNameIsTheProgramFilesFullPath) {
    const std::string name = Application->ExeName();
    ASSERT_GT(name.size(), 3u);
    EXPECT_EQ(name.substr(1, 2), ":\\");
    EXPECT_EQ(name.substr(name.size() - 15), "win32_tests.exe");
}

// On WM_APP, increments the int whose address is stored in the window's user data; every other
// message goes to DefWindowProcW.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        ++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window (parent HWND_MESSAGE) never shows. All three posted messages must be
// handled by one ProcessMessages, leaving none in the queue.
TEST(Application, ProcessMessagesHandlesEveryPendingMessage) {
    WNDCLASSW type{};
    type.lpfnWndProc = CountingProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"PendulixTestCounter";
    RegisterClassW(&type); // fails harmlessly when a previous test registered it
    const HWND counter = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, type.hInstance, nullptr);
    ASSERT_NE(counter, nullptr);
    int seen = 0;
    SetWindowLongPtrW(counter, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
    for (int i = 0; i < 3; ++i)
        PostMessageW(counter, WM_APP, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(seen, 3);
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, counter, 0, 0, PM_NOREMOVE));
    DestroyWindow(counter);
}

// Peeking without removing marks the posted message as already seen, and the plain Win32
// WaitMessage then waits only for newer input. This checks that Application->WaitMessage still
// returns while the message is queued.
TEST(Application, WaitMessageReturnsForAMessageAlreadySeen) {
    TTestForm form;
    PostMessageW(form.Window(), WM_NULL, 0, 0);
    MSG peeked;
    ASSERT_TRUE(PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    // Should the wait block, a message from another thread ends it after a while, and says so.
    const HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool rescued = false;
    // The rescuer waits up to 10 seconds for the event. If it is not signalled in time, the
    // rescuer posts a second message to end the wait and records that it had to.
    std::thread rescuer([&, window = form.Window()] {
        if (WaitForSingleObject(returned, 10000) == WAIT_TIMEOUT) {
            rescued = true;
            PostMessageW(window, WM_NULL, 0, 0);
        }
    });
    Application->WaitMessage();
    // The event is set before join, so a rescuer that has not timed out ends without posting
    // anything.
    SetEvent(returned);
    rescuer.join();
    CloseHandle(returned);
    // This empties the queue of the WM_NULL messages so that later tests start clean.
    Application->ProcessMessages();
    EXPECT_FALSE(rescued) << "the wait blocked on a message already seen";
}

} // namespace
