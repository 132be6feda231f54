// The Win32 message boxes, driven from inside their own modal loop: what each kind shows, and
// what every way of answering gives.
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "win32/WindowDriver.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

using namespace tk;
using wintest::BoxDriver;

// Snapshot of one shown box, filled by Inspect while the box is on screen. The button texts keep
// the order of the child windows. defaultId stays 0 when the box reports no default button, and
// then defaultStyled and focusOnDefault stay false.
struct Seen {
    std::string caption;
    HICON icon = nullptr;
    std::vector<std::string> buttons;
    int defaultId = 0;
    bool defaultStyled = false;
    bool focusOnDefault = false;
    std::wstring text;
    RECT textRect{};
    RECT frame{};
    HWND owner = nullptr;
};

// Reads the box through the wintest helpers. Statics are split by the SS_ICON style: the icon
// static yields its HICON, and every other static overwrites text and textRect, so the last
// non-icon static wins. It must run while the box is open, because focus is read with GetFocus.
Seen Inspect(HWND box) {
    Seen seen;
    seen.caption = wintest::TextOf(box);
    for (HWND button : wintest::ChildrenOf(box, L"Button"))
        seen.buttons.push_back(wintest::TextOf(button));
    for (HWND item : wintest::ChildrenOf(box, L"Static")) {
        if (GetWindowLongPtrW(item, GWL_STYLE) & SS_ICON) {
            seen.icon = reinterpret_cast<HICON>(SendMessageW(item, STM_GETICON, 0, 0));
        } else {
            seen.text = wintest::WideTextOf(item);
            seen.textRect = wintest::ChildRect(item);
        }
    }
    // DM_GETDEFID puts DC_HASDEFID in the high word when the dialog has a default button, and the
    // button's id in the low word.
    const LRESULT defId = SendMessageW(box, DM_GETDEFID, 0, 0);
    if (HIWORD(defId) == DC_HASDEFID) {
        seen.defaultId = LOWORD(defId);
        HWND button = GetDlgItem(box, seen.defaultId);
        // Masking with 0x0F keeps only the button-type bits of the style, so other style flags
        // cannot hide BS_DEFPUSHBUTTON.
        seen.defaultStyled = (GetWindowLongPtrW(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
        seen.focusOnDefault = GetFocus() == button;
    }
    GetWindowRect(box, &seen.frame);
    seen.owner = GetWindow(box, GW_OWNER);
    return seen;
}

// Shows a box, looks at it once it is on screen, then answers it with `answer`.
int ShowAndAnswer(TMsgDlgType type, TMsgDlgButtons buttons, Seen& seen,
                  const std::function<void(HWND)>& answer, const std::string& text = "Texte") {
    // The callback inspects before it answers, so the snapshot shows the box as it first appeared,
    // before any key or click changed the focus.
    BoxDriver driver([&](HWND box) {
        seen = Inspect(box);
        answer(box);
    });
    // ShowMessageDialog blocks in the box's modal loop and returns only once the answer has closed
    // it. The driver's checks then tell a box that never appeared from one it had to close itself.
    const int result = ShowMessageDialog(text, type, buttons);
    EXPECT_TRUE(driver.Acted()) << "the box never showed";
    EXPECT_FALSE(driver.ForcedClosed()) << "the box ignored its answer";
    return result;
}

// The key is posted to whichever control has the focus. BoxKind checks that this is the default
// button, so Enter reaches the default.
void PressEnter(HWND) {
    wintest::PostKey(GetFocus(), VK_RETURN);
}

// One row per dialog kind. icon is a system icon id, compared against the shared handle that
// LoadIconW(nullptr, id) returns. enterGives is the modal result expected after Enter.
struct KindCase {
    const char* name;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    LPCWSTR icon;
    std::vector<std::string> buttonTexts;
    int defaultId;
    int enterGives;
};

// Gives gtest the case name to print in failure messages, instead of a dump of the struct.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxKind : public testing::TestWithParam<KindCase> {};

TEST_P(BoxKind, ShowsCaptionIconButtonsAndDefault) {
    const KindCase& c = GetParam();
    Seen seen;
    const int result = ShowAndAnswer(c.type, c.buttons, seen, PressEnter);
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, c.icon));
    EXPECT_EQ(seen.buttons, c.buttonTexts);
    EXPECT_EQ(seen.defaultId, c.defaultId);
    EXPECT_TRUE(seen.defaultStyled);
    EXPECT_TRUE(seen.focusOnDefault);
    EXPECT_EQ(result, c.enterGives);
}

// For example, Confirmation with mbYes | mbNo shows "&Oui" and "&Non" with IDYES as default, so
// Enter gives mrYes. The last lambda turns each name into the test's suffix, so the names must be
// unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BoxKind,
    testing::Values(
        KindCase{"Error", TMsgDlgType::mtError, mbOK, "Erreur", IDI_HAND, {"OK"}, IDOK, mrOk},
        KindCase{"Information",
                 TMsgDlgType::mtInformation,
                 mbOK,
                 "Information",
                 IDI_ASTERISK,
                 {"OK"},
                 IDOK,
                 mrOk},
        KindCase{"Confirmation",
                 TMsgDlgType::mtConfirmation,
                 mbYes | mbNo,
                 "Confirmation",
                 IDI_QUESTION,
                 {"&Oui", "&Non"},
                 IDYES,
                 mrYes}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// Every answer case uses mtConfirmation. Only the buttons, the way of answering and the expected
// modal result differ.
struct AnswerCase {
    const char* name;
    TMsgDlgButtons buttons;
    std::function<void(HWND)> answer;
    int expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(BoxAnswer, GivesTheExpectedResult) {
    const AnswerCase& c = GetParam();
    Seen seen;
    EXPECT_EQ(ShowAndAnswer(TMsgDlgType::mtConfirmation, c.buttons, seen, c.answer), c.expected);
}

// SendMessageW rather than a post, so the button handles the click before Click returns.
void Click(HWND box, int id) {
    SendMessageW(GetDlgItem(box, id), BM_CLICK, 0, 0);
}

// On Yes/No, Escape and both ways of closing give mrNo. On OK alone they give mrOk. Alt+O and
// Alt+N pick buttons by the letters after their ampersands.
INSTANTIATE_TEST_SUITE_P(
    Answers, BoxAnswer,
    testing::Values(
        AnswerCase{"QuestionEnter", mbYes | mbNo, PressEnter, mrYes},
        AnswerCase{"QuestionEscape", mbYes | mbNo,
                   [](HWND) { wintest::PostKey(GetFocus(), VK_ESCAPE); }, mrNo},
        AnswerCase{"QuestionCloseBox", mbYes | mbNo,
                   [](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, mrNo},
        AnswerCase{"QuestionWmClose", mbYes | mbNo,
                   [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); }, mrNo},
        AnswerCase{"QuestionAltN", mbYes | mbNo,
                   [](HWND) { wintest::PostSysChar(GetFocus(), L'n'); }, mrNo},
        AnswerCase{"QuestionAltO", mbYes | mbNo,
                   [](HWND) { wintest::PostSysChar(GetFocus(), L'o'); }, mrYes},
        AnswerCase{"QuestionTabThenEnter", mbYes | mbNo,
                   [](HWND) {
                       // Enter goes to whichever button has the focus by then: "&Non".
                       wintest::PostKey(GetFocus(), VK_TAB);
                       // Both keys go into the queue before either is handled, and the box's loop
                       // takes them in order.
                       wintest::PostKey(GetFocus(), VK_RETURN);
                   },
                   mrNo},
        AnswerCase{"QuestionClickOui", mbYes | mbNo, [](HWND box) { Click(box, IDYES); }, mrYes},
        AnswerCase{"QuestionClickNon", mbYes | mbNo, [](HWND box) { Click(box, IDNO); }, mrNo},
        AnswerCase{"OkEnter", mbOK, PressEnter, mrOk},
        AnswerCase{"OkEscape", mbOK, [](HWND) { wintest::PostKey(GetFocus(), VK_ESCAPE); }, mrOk},
        AnswerCase{"OkCloseBox", mbOK,
                   [](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, mrOk}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A lone carriage return in the text comes back from the static as a CR LF pair, and the box draws
// it as two lines.
TEST(MessageBox, BreaksTheTextIntoLinesAtCarriageReturns) {
    Seen seen;
    ShowAndAnswer(TMsgDlgType::mtError, mbOK, seen, PressEnter,
                  "Erreur de connexion au serveur.\rMerci de bien vouloir réessayer.");
    EXPECT_EQ(seen.text,
              L"Erreur de connexion au serveur.\r\nMerci de bien vouloir r\u00e9essayer.");
    Seen oneLine;
    ShowAndAnswer(TMsgDlgType::mtError, mbOK, oneLine, PressEnter,
                  "Erreur de connexion au serveur.");
    // If one line is 13 pixels high, the two-line rectangle must be exactly 26.
    const int twoLines = seen.textRect.bottom - seen.textRect.top;
    const int oneLineHeight = oneLine.textRect.bottom - oneLine.textRect.top;
    EXPECT_GT(oneLineHeight, 0);
    EXPECT_EQ(twoLines, 2 * oneLineHeight);
    // The two lines take no more width than the longer one.
    EXPECT_LT(seen.textRect.right - seen.textRect.left,
              oneLine.textRect.right - oneLine.textRect.left + 80);
}

TEST(MessageBox, IsCentredOnTheScreen) {
    Seen seen;
    ShowAndAnswer(TMsgDlgType::mtInformation, mbOK, seen, PressEnter);
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Dividing by 2.0 keeps the half pixel that integer division would drop. The centre is
    // measured against the work area, not the full screen.
    EXPECT_NEAR((seen.frame.left + seen.frame.right) / 2.0, (area.left + area.right) / 2.0, 1.0);
    EXPECT_NEAR((seen.frame.top + seen.frame.bottom) / 2.0, (area.top + area.bottom) / 2.0, 1.0);
}

// A global, because a thread timer's callback gets nothing but its id to reach shared state.
int ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
}
// Runs every 10 ms and does nothing until five ticks have been counted. It then kills its own
// timer, so Escape is posted only once.
void CALLBACK EscapeAfterFiveTicks(HWND, UINT, UINT_PTR id, DWORD) {
    if (ticks < 5)
        return;
    KillTimer(nullptr, id);
    // To the box itself should a loaded Wine have taken its focus away meanwhile.
    const HWND box = wintest::FindBox();
    wintest::PostKey(IsChild(box, GetFocus()) ? GetFocus() : box, VK_ESCAPE);
}

TEST(MessageBox, KeepsDispatchingOtherMessagesWhileOpen) {
    // Nothing else dispatches this thread's messages while the box is up: every tick counted
    // comes from the box's own loop, and without them the box is never answered.
    ticks = 0;
    // A thread timer with no window: its WM_TIMER messages are dispatched by whichever message
    // loop is running, which here is the box's.
    const UINT_PTR counter = SetTimer(nullptr, 0, 10, &CountTick);
    Seen seen;
    const int result = ShowAndAnswer(TMsgDlgType::mtConfirmation, mbYes | mbNo, seen,
                                     [](HWND) { SetTimer(nullptr, 0, 10, &EscapeAfterFiveTicks); });
    KillTimer(nullptr, counter);
    EXPECT_GE(ticks, 5);
    // Escape on a Yes/No box gives mrNo.
    EXPECT_EQ(result, mrNo);
}

// The process's main form, made once: it stays for the life of the test program, hidden
// between tests.
TForm* MainTestForm() {
    struct TMainForm : TForm {
        explicit TMainForm(TComponent* owner) : TForm(owner) {
            ClientWidth = 200;
            ClientHeight = 60;
            Position = TPosition::poScreenCenter;
        }
    };
    // When Application already has a main form, that form is returned and form stays null, so this
    // check runs again on every call.
    static TMainForm* form = nullptr;
    if (form == nullptr) {
        if (Application->MainForm() != nullptr)
            return Application->MainForm();
        Application->CreateForm(form);
    }
    return form;
}

TEST(MessageBox, IsModalOverTheVisibleMainForm) {
    TForm* main = MainTestForm();
    main->SetVisible(true);
    auto mainWindow = reinterpret_cast<HWND>(main->Handle());
    // Starts true, so the false expectation can pass only if the callback really ran and saw the
    // main window disabled.
    bool mainEnabledDuringBox = true;
    Seen seen;
    const int result =
        ShowAndAnswer(TMsgDlgType::mtConfirmation, mbYes | mbNo, seen, [&](HWND box) {
            mainEnabledDuringBox = IsWindowEnabled(mainWindow) != FALSE;
            PostMessageW(box, WM_CLOSE, 0, 0);
        });
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(seen.owner, mainWindow);
    EXPECT_FALSE(mainEnabledDuringBox);
    // The main window must be enabled again once the box has closed.
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
    // Hidden again so the following tests start with the main form hidden.
    main->SetVisible(false);
}

TEST(MessageBox, WithTheMainFormHiddenStandsAloneInTheTaskbar) {
    MainTestForm()->SetVisible(false);
    Seen seen;
    HWND box = nullptr;
    ShowAndAnswer(TMsgDlgType::mtConfirmation, mbYes | mbNo, seen, [&](HWND shown) {
        box = shown;
        PressEnter(shown);
    });
    EXPECT_EQ(seen.owner, nullptr);
    // A non-null box shows that the callback ran, so the null owner was read from a real box.
    EXPECT_NE(box, nullptr);
}

// Calls ShowErrorBox directly, without ShowAndAnswer. The caption is the one given, not the
// "Erreur" that mtError boxes show, and Escape closes an OK-only box.
TEST(ErrorBox, ShowsTheGivenCaptionTheStopIconAndOk) {
    Seen seen;
    BoxDriver driver([&](HWND box) {
        seen = Inspect(box);
        wintest::PostKey(GetFocus(), VK_ESCAPE);
    });
    ShowErrorBox("Pendulix", "Impossible d'écrire le journal.");
    EXPECT_TRUE(driver.Acted());
    EXPECT_FALSE(driver.ForcedClosed());
    EXPECT_EQ(seen.caption, "Pendulix");
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_HAND));
    EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(seen.text, L"Impossible d'\u00e9crire le journal.");
}

} // namespace
