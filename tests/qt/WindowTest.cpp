// The program's window on the qt backend, as FormCreate leaves it with no settings file: size,
// frame, caption, button, the hidden list, fonts, icon, and what its close box does.
#include "app/Unit1.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a new TApplication and Form1, made on the real qt backend. SetUp swaps the global
// Application for one the fixture owns. TearDown restores the global before destroying it, so the
// global never points at a freed object.
class Window : public testing::Test {
protected:
    // A fatal ASSERT here ends SetUp, and gtest then skips the test body. TearDown still runs and
    // restores the saved Application.
    void SetUp() override {
        // FormCreate reads Pendulix.ini beside this program: a stray one would start a run.
        const std::string dir = tk::ExtractFilePath(tk::Application->ExeName());
        // With a settings file present, FormCreate could start a run or hide the window, and every
        // expectation below would describe that run instead of the defaults.
        ASSERT_FALSE(tk::FileExists(dir + "Pendulix.ini")) << "remove " << dir << "Pendulix.ini";
        saved_ = tk::Application;
        // The count is taken before any application object or form exists.
        // DestroyingTheFormsFreesEveryWidgetItMade compares against this baseline.
        widgetsBefore_ = QApplication::allWidgets().size();
        application_ = std::make_unique<tk::TApplication>();
        tk::Application = application_.get();
        tk::Application->SetTitle("Pendulix");
        // With ShowMainForm off, the visible window the tests find is the one FormCreate shows;
        // FormCreateTest's journal shows the same "Form1 shown" step.
        tk::Application->ShowMainForm = false;
        // CreateForm fills the global Form1 and runs FormCreate before it returns, so the qt
        // widgets exist by the next line.
        tk::Application->CreateForm(Form1);
        // The check for an empty top-level list lets the ASSERT below report "no window" instead
        // of searching nothing.
        window_ = QApplication::topLevelWidgets().isEmpty() ? nullptr : Find<QWidget>("Form1");
        ASSERT_NE(window_, nullptr);
    }
    // Form1 is cleared after the application goes, so the next test's CreateForm never sees a
    // pointer into the previous test's form.
    void TearDown() override {
        tk::Application = saved_;
        application_.reset();
        Form1 = nullptr;
    }

    // Returns the first widget named `name`, in topLevelWidgets order. For each top-level window
    // it first checks the window itself, then its children; findChild searches recursively by
    // default. The top-level match goes through qobject_cast, so it is nullptr when the type
    // differs.
    template <class W> static W* Find(const char* name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name)
                return qobject_cast<W*>(top);
            if (auto* child = top->findChild<W*>(name))
                return child;
        }
        return nullptr;
    }

    QWidget* window_ = nullptr;
    qsizetype widgetsBefore_ = 0;

private:
    tk::TApplication* saved_ = nullptr;
    std::unique_ptr<tk::TApplication> application_;
};

TEST_F(Window, FixedSizeCentredWithMinimiseAndCloseOnly) {
    EXPECT_TRUE(window_->isVisible());
    // Equal minimum and maximum sizes are how qt holds a window at one size; together with the
    // missing maximise hint this makes the frame fixed.
    EXPECT_EQ(window_->size(), QSize(379, 85));
    EXPECT_EQ(window_->minimumSize(), QSize(379, 85));
    EXPECT_EQ(window_->maximumSize(), QSize(379, 85));
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // availableGeometry leaves out taskbars and docks, so "centred" is measured on the usable
    // area. The 2-pixel tolerance absorbs halving odd differences: for a 1920-wide area, (1920 -
    // 379) / 2 = 770.5.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window_->geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(Window, CaptionIsTheApplicationTitle) {
    EXPECT_EQ(window_->windowTitle().toStdString(), "Pendulix");
}

TEST_F(Window, ButtonCaptionPlaceAndFont) {
    auto* button = Find<QPushButton>("Button1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Mets mon PC à l'heure !");
    EXPECT_EQ(button->geometry(), QRect(16, 16, 345, 49));
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->font().pointSize(), 14);
    // When Arial is not installed, qt reports the family it actually used, taken here to be the
    // application's default. The expectation follows whichever case this machine is in.
    const QString expected =
        QFontDatabase::hasFamily("Arial") ? QString("Arial") : QApplication::font().family();
    EXPECT_EQ(button->font().family(), expected);
    // The window itself keeps the desktop's font.
    EXPECT_EQ(window_->font(), QApplication::font());
}

TEST_F(Window, ButtonFollowsItsEnabledState) {
    auto* button = Find<QPushButton>("Button1");
    ASSERT_NE(button, nullptr);
    // The change goes through the tk wrapper, so these lines check that the wrapper reaches the
    // QPushButton itself.
    Form1->Button1.SetEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    Form1->Button1.SetEnabled(true);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(Window, ListIsNeverShown) {
    auto* list = Find<QListWidget>("ListBox1");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible());
    // The list keeps its design-time place even though it is never shown.
    EXPECT_EQ(list->geometry(), QRect(200, 8, 121, 50));
}

TEST_F(Window, ShowsTheProgramIcon) {
    const QList<QSize> sizes = window_->windowIcon().availableSizes();
    // Each size is checked on its own, and the streamed size names the missing one when a check
    // fails.
    for (int size : {16, 32, 48, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

TEST_F(Window, CloseBoxHidesTheWindowAndEndsTheProgram) {
    EXPECT_FALSE(tk::Application->Terminated());
    // Closing the window is expected both to hide it and to set Terminated on the application; the
    // first expectation shows the flag starts false.
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(Form1->Visible());
    EXPECT_TRUE(tk::Application->Terminated());
}

TEST_F(Window, HandleStaysTheSameHiddenOrShown) {
    // A handle that stays the same shows that hiding does not make a new native window; a zero
    // handle would mean none was made.
    const std::uintptr_t shown = Form1->Handle();
    EXPECT_NE(shown, 0u);
    Form1->SetVisible(false);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(Form1->Handle(), shown);
}

// Qt keeps a list of every widget, so one we fail to free is still reachable and LeakSanitizer
// never reports it: counting them is what finds it.
TEST_F(Window, DestroyingTheFormsFreesEveryWidgetItMade) {
    // This first checks that the form added widgets, so the equality below cannot pass just
    // because nothing was ever created.
    EXPECT_GT(QApplication::allWidgets().size(), widgetsBefore_);
    tk::Application->DestroyForms();
    // Form1 is cleared because DestroyForms leaves it dangling; TearDown would do the same, but
    // only after the check below.
    Form1 = nullptr;
    QStringList left;
    // Each widget left over is listed as "class objectName" in the failure message, so a leak
    // names its widget.
    for (const QWidget* widget : QApplication::allWidgets())
        left << QString::fromLatin1(widget->metaObject()->className()) + ' ' + widget->objectName();
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore_) << left.join(", ").toStdString();
}

} // namespace
