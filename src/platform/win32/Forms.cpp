// The Win32 application object, forms and controls: real windows and the thread's message
// queue.
#include "platform/Forms.h"

#include "platform/DateTime.h"
#include "platform/StdCtrls.h"
#include "platform/win32/Gui.h"
#include "platform/win32/SystemLibraries.h"

#include <commctrl.h>

#include <algorithm>

namespace tk {

// Owned by the form through NativeDeleter: the window, the font made for it (deleted with it), and
// the child that last held the focus.
struct TForm::Native {
    HWND window = nullptr;
    HFONT font = nullptr;
    HWND lastFocus = nullptr; // the control that gets the focus back when the form is activated
};

// GWLP_USERDATA is cleared before DestroyWindow. Messages sent during destruction then find no
// TForm in FormProc and go to DefWindowProcW. The font is freed only after the window that uses it
// is gone.
void TForm::NativeDeleter::operator()(Native* native) const {
    if (native->window != nullptr && IsWindow(native->window)) {
        SetWindowLongPtrW(native->window, GWLP_USERDATA, 0);
        DestroyWindow(native->window);
    }
    if (native->font != nullptr)
        DeleteObject(native->font);
    delete native;
}

struct TControl::Native {
    HWND window = nullptr;
    HFONT ownFont = nullptr; // only when the control does not take its form's font
};

// Same order as the form's deleter. Only a font the control made for itself is deleted; the form's
// font belongs to the form.
void TControl::NativeDeleter::operator()(Native* native) const {
    if (native->window != nullptr && IsWindow(native->window)) {
        SetWindowLongPtrW(native->window, GWLP_USERDATA, 0);
        DestroyWindow(native->window);
    }
    if (native->ownFont != nullptr)
        DeleteObject(native->ownFont);
    delete native;
}

namespace {

// Control identifiers start above IDOK..IDNO, so that the dialog manager's Escape (IDCANCEL)
// is never taken for a control.
constexpr int kFirstControlId = 100;

// The remembered child gets the focus back only if it is still a child of the form, enabled and
// visible. Otherwise the first tab stop takes it. If there is none, the focus is left unchanged.
void FocusControl(TForm::Native& native) {
    HWND target = native.lastFocus;
    if (target == nullptr || !IsChild(native.window, target) || !IsWindowEnabled(target) ||
        !IsWindowVisible(target))
        target = GetNextDlgTabItem(native.window, nullptr, FALSE);
    if (target != nullptr)
        SetFocus(target);
}

// At WM_NCCREATE the window stores the TForm* that CreateHandle passed as lpCreateParams. Until
// then, and after the deleter clears it, every message goes to DefWindowProcW.
LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr || form->native() == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
    // The form decides what closing means; DefWindowProcW would destroy the window.
    case WM_CLOSE:
        form->Close();
        return 0;
    case WM_COMMAND:
        // lParam is the clicked control's window, whose USERDATA holds the TButton set by
        // CreateControl. A zero lParam (a menu or accelerator) falls through to the default
        // handling.
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
            auto* button = reinterpret_cast<TButton*>(
                GetWindowLongPtrW(reinterpret_cast<HWND>(lParam), GWLP_USERDATA));
            if (button != nullptr)
                button->Click();
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // Remembers the focused child as the form loses activation, so that WM_SETFOCUS can
        // restore it later.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window, focus))
                form->native()->lastFocus = focus;
        }
        break;
    case WM_SETFOCUS:
        FocusControl(*form->native());
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(form->native()->font);
    // IsDialogMessageW asks for the default id when Enter is pressed. Only a push button's id,
    // marked DC_HASDEFID, makes Enter click it; 0 means there is no default.
    case DM_GETDEFID: {
        // Enter clicks the focused button, as in a dialog whose default follows the focus.
        HWND focus = GetFocus();
        const LRESULT code = focus != nullptr && IsChild(window, focus)
                                 ? SendMessageW(focus, WM_GETDLGCODE, 0, 0)
                                 : 0;
        if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0)
            return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The static initialiser registers the class once per process. If registration fails,
// CreateWindowExW fails later and the form stays without a window.
void RegisterFormClass() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = FormProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = gui::MainIcon(GetSystemMetrics(SM_CXICON));
        windowClass.hIconSm = gui::MainIcon(GetSystemMetrics(SM_CXSMICON));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A class background may be given as a system colour index plus one, instead of a brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = gui::FormClassName();
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// The maximize box is added only with a sizeable border. For example, bsSizeable with biSystemMenu
// and biMaximize gives a caption, system menu, thick frame and maximize box.
DWORD FormStyle(const TForm& form) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (form.BorderIcons & biSystemMenu)
        style |= WS_SYSMENU;
    if (form.BorderIcons & biMinimize)
        style |= WS_MINIMIZEBOX;
    if (form.BorderStyle == TBorderStyle::bsSizeable) {
        style |= WS_THICKFRAME;
        if (form.BorderIcons & biMaximize)
            style |= WS_MAXIMIZEBOX;
    }
    return style;
}

// Only buttons and list boxes get a window; any other control returns with no native part. The id
// goes in as the child's HMENU.
void CreateControl(TForm& form, TControl& control, int id) {
    HWND parent = form.native()->window;
    const wchar_t* windowClass = nullptr;
    std::wstring text;
    DWORD style = WS_CHILD | (control.Visible ? WS_VISIBLE : 0);
    if (auto* button = dynamic_cast<TButton*>(&control)) {
        windowClass = WC_BUTTONW;
        text = gui::Widen(button->Caption);
        style |= WS_TABSTOP | BS_PUSHBUTTON | (button->Enabled() ? 0 : WS_DISABLED);
    } else if (dynamic_cast<TListBox*>(&control) != nullptr) {
        // Its lines live in Items; this program never shows the box.
        windowClass = WC_LISTBOXW;
        style |= WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS;
    } else {
        return;
    }
    auto native = std::unique_ptr<TControl::Native, TControl::NativeDeleter>(new TControl::Native);
    native->window = CreateWindowExW(
        0, windowClass, text.c_str(), style, gui::Scale(control.Left), gui::Scale(control.Top),
        gui::Scale(control.Width), gui::Scale(control.Height), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // If creation fails, the unique_ptr frees the empty Native and the control is left without
    // one.
    if (native->window == nullptr)
        return;
    // Links the window to its TControl, which FormProc reads back on BN_CLICKED.
    SetWindowLongPtrW(native->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    HFONT font = form.native()->font;
    // A control with ParentFont uses the form's font. Any other control gets its own font, which
    // its deleter frees.
    if (!control.ParentFont) {
        native->ownFont = gui::CreatePointFont(control.Font.Name, control.Font.Size);
        font = native->ownFont;
    }
    SendMessageW(native->window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (auto* list = dynamic_cast<TListBox*>(&control))
        SendMessageW(native->window, LB_SETITEMHEIGHT, 0, gui::Scale(list->ItemHeight));
    control.SetNative(std::move(native));
}

} // namespace

// The DLL search is narrowed before anything loads a library. When comctl32 or its function is
// missing, the init call is skipped.
void TApplication::Initialize() {
    // Before anything can load a library.
    win32::LoadLibrariesFromSystem32Only();
    // The common controls are not a KnownDLL either: loaded, not imported. The manifest still
    // picks their version 6.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    if (const auto init = win32::SystemFunction<decltype(&InitCommonControlsEx)>(
            L"comctl32.dll", "InitCommonControlsEx"))
        init(&controls);
    LoadFormatSettings();
    RegisterFormClass();
}

void TApplication::ProcessMessages() {
    MSG message;
    // Drains the queue without blocking. Keys for a top-level window that wants dialog keys (Tab,
    // Enter, Escape) are handled by IsDialogMessageW and are not dispatched again.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        HWND topLevel = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (topLevel != nullptr && gui::WantsDialogKeys(topLevel) &&
            IsDialogMessageW(topLevel, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TApplication::WaitMessage() {
    // Unlike ::WaitMessage, this also returns for messages that a peek has already seen.
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// GetModuleFileNameW returns the full buffer size when it truncates, so the buffer doubles until
// the path fits. A 300-character path fails at 260, then fits in 520 and is cut to 300. A zero
// return gives an empty name.
std::string TApplication::ExeName() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return gui::Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

void TForm::CreateHandle() {
    RegisterFormClass();
    // Native is set before CreateWindowExW, because FormProc ignores a form whose native() is
    // still null during creation.
    auto native = std::unique_ptr<Native, NativeDeleter>(new Native);
    native->font = gui::CreatePointFont(Font.Name, Font.Size);
    SetNative(std::move(native));

    const DWORD style = FormStyle(*this);
    // The client size is scaled, then AdjustWindowRectEx grows it to the outer size that includes
    // the caption and borders. Left and Top are used unscaled.
    RECT frame{0, 0, gui::Scale(ClientWidth), gui::Scale(ClientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, gui::FormClassName(), gui::Widen(Caption()).c_str(), style,
                                  Left, Top, frame.right - frame.left, frame.bottom - frame.top,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    this->native()->window = window;
    if (window == nullptr)
        return;
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(this->native()->font), FALSE);
    // Also the window's own icons, so that the taskbar and Alt+Tab can ask the window itself.
    SendMessageW(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(gui::MainIcon(GetSystemMetrics(SM_CXICON))));
    SendMessageW(window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(gui::MainIcon(GetSystemMetrics(SM_CXSMICON))));

    // Windows made in tab order: the z-order is what Tab follows.
    std::vector<TControl*> ordered = Controls();
    // Sorted by TabOrder. The sort is stable, so equal orders keep Controls() order. Ids run from
    // kFirstControlId upward in the same order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder < b->TabOrder;
    });
    int id = kFirstControlId;
    for (TControl* control : ordered)
        CreateControl(*this, *control, id++);
    // A form marked visible before its window existed is shown now.
    if (Visible())
        UpdateVisible();
}

void TForm::UpdateCaption() {
    if (native() != nullptr && native()->window != nullptr)
        SetWindowTextW(native()->window, gui::Widen(Caption()).c_str());
}

void TForm::UpdateVisible() {
    if (native() == nullptr || native()->window == nullptr)
        return;
    HWND window = native()->window;
    if (!Visible()) {
        ShowWindow(window, SW_HIDE);
        return;
    }
    // Centring happens only when a hidden window is shown, so an already visible window is never
    // moved.
    if (IsWindowVisible(window))
        return;
    if (Position == TPosition::poScreenCenter)
        gui::CenterOnWorkArea(window);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

// Returns 0 before CreateHandle, or when the window could not be made.
std::uintptr_t TForm::Handle() const {
    return native() != nullptr ? reinterpret_cast<std::uintptr_t>(native()->window) : 0;
}

// Does nothing before the button's window exists; CreateControl reads Enabled() when it makes the
// window.
void TButton::UpdateEnabled() {
    if (native() != nullptr && native()->window != nullptr)
        EnableWindow(native()->window, Enabled() ? TRUE : FALSE);
}

} // namespace tk
