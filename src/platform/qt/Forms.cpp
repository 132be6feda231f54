// The qt backend's application object, form and controls: a QWidget window with its push
// button and its (never shown) list, and the message loop over QCoreApplication::processEvents.
#include "platform/Forms.h"

#include "platform/DateTime.h"
#include "platform/StdCtrls.h"
#include "platform/qt/MessageLoop.h"
#include "platform/qt/Runtime.h"
#include "platform/qt/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tk {

namespace {

// At most this long per ProcessMessages, so that a flood of events cannot hold the run back.
constexpr int kMaxProcessingMs = 100;

// Passes the byte count along with the data, so Qt converts exactly `text.size()` bytes instead of
// stopping at the first NUL.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Holds its TForm by reference, so it must not outlive that form. TForm::NativeDeleter deletes it
// along with the form's native state, unless qt::Exiting() is true.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) {}

protected:
    // The close box (or the window manager's Close) does what TForm::Close says.
    void closeEvent(QCloseEvent* event) override {
        // Ignored so that Qt does not hide the window on its own; whether it goes away is left to
        // TForm::Close.
        event->ignore();
        form_.Close();
    }

private:
    TForm& form_;
};

// CustomizeWindowHint turns off the window manager's default decorations, so only the hints added
// here appear. The title always shows. For example, bsSingle with biSystemMenu and biMaximize gets
// a title, a system menu and a close button, but no maximize button, because maximize also needs
// bsSizeable.
Qt::WindowFlags FlagsOf(const TForm& form) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (form.BorderIcons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (form.BorderIcons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (form.BorderStyle == TBorderStyle::bsSizeable && (form.BorderIcons & biMaximize))
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Only TButton and TListBox get a widget. Any other control returns before SetNative, so
// CreateHandle finds no widget for it and leaves it out of the tab chain.
void CreateControl(TControl& control, QWidget* parent) {
    QWidget* widget = nullptr;
    if (auto* button = dynamic_cast<TButton*>(&control)) {
        auto* push = new QPushButton(FromUtf8(button->Caption), parent);
        push->setEnabled(button->Enabled());
        // The push button is the connection's context, so the call to Click ends when the widget
        // is destroyed.
        QObject::connect(push, &QPushButton::clicked, push, [button] { button->Click(); });
        widget = push;
    } else if (dynamic_cast<TListBox*>(&control) != nullptr) {
        // Its lines live in Items; this program never shows the box.
        widget = new QListWidget(parent);
    } else {
        return;
    }
    // The geometry is in the form window's coordinates and uses the control's Left, Top, Width and
    // Height as given, without scaling.
    widget->setObjectName(FromUtf8(control.Name));
    widget->setGeometry(control.Left, control.Top, control.Width, control.Height);
    widget->setVisible(control.Visible);
    auto native = std::unique_ptr<TControl::Native, TControl::NativeDeleter>(new TControl::Native);
    native->widget = widget;
    control.SetNative(std::move(native));
}

} // namespace

namespace qt {

// Starts from the application font and takes the family only when it is installed, so an unknown
// family keeps the desktop's. The size always comes from `font.Size`, in points; for example, Size
// 8 with a missing family gives the application font at 8 points.
QFont LayoutFont(const TFont& font) {
    QFont chosen = QApplication::font();
    if (QFontDatabase::hasFamily(FromUtf8(font.Name)))
        chosen.setFamily(FromUtf8(font.Name));
    chosen.setPointSize(font.Size);
    return chosen;
}

} // namespace qt

// The window is deleted only while qt::Exiting() is false; the Native record itself is freed in
// every case.
void TForm::NativeDeleter::operator()(Native* native) const {
    if (!qt::Exiting())
        delete native->window.data();
    delete native;
}

void TControl::NativeDeleter::operator()(Native* native) const {
    if (!qt::Exiting())
        delete native->widget.data(); // already gone when its form went first
    delete native;
}

// Makes sure the Qt application exists before the format settings are loaded.
void TApplication::Initialize() {
    qt::TheApplication();
    LoadFormatSettings();
}

// Retired notifiers are freed only when no socket handler is running. processEvents then handles
// what is pending for at most kMaxProcessingMs and returns at once when nothing is pending.
void TApplication::ProcessMessages() {
    qt::FreeRetiredNotifiers();
    QCoreApplication::processEvents(QEventLoop::AllEvents, kMaxProcessingMs);
}

// WaitForMoreEvents blocks until at least one event arrives, so this returns only after something
// has been handled.
void TApplication::WaitMessage() {
    qt::FreeRetiredNotifiers();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// readlink neither adds a NUL nor reports truncation, so a result that fills the buffer may be cut
// short and is retried with double the room. For example, a 300-byte path gives 256 on the first
// try and 300 on the 512-byte retry, which is then kept. Any error gives an empty string.
std::string TApplication::ExeName() const {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void TForm::CreateHandle() {
    qt::TheApplication();
    auto* window = new FormWindow(*this);
    window->setObjectName(FromUtf8(Name));
    window->setWindowFlags(FlagsOf(*this));
    window->setWindowTitle(FromUtf8(Caption()));
    // The desktop's own font: the layout's is Windows' dialog font of its day.
    window->setFont(QApplication::font());
    // setFixedSize pins both the minimum and maximum size, so a bsSingle form cannot be resized.
    if (BorderStyle == TBorderStyle::bsSingle)
        window->setFixedSize(ClientWidth, ClientHeight);
    else
        window->resize(ClientWidth, ClientHeight);
    if (Position == TPosition::poDesigned)
        window->move(Left, Top);

    // The native state is attached before the controls are made, because UpdateVisible at the end
    // reads it through native().
    auto native = std::unique_ptr<Native, NativeDeleter>(new Native);
    native->window = window;
    SetNative(std::move(native));

    // stable_sort keeps the Controls() order among equal TabOrder values. For example, TabOrder 2,
    // 0, 1 creates the controls in the order 0, 1, 2 and chains Tab from 0 to 1 to 2.
    std::vector<TControl*> ordered = Controls();
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder < b->TabOrder;
    });
    QWidget* previous = nullptr;
    for (TControl* control : ordered) {
        CreateControl(*control, window);
        QWidget* widget = control->native() != nullptr ? control->native()->widget.data() : nullptr;
        if (widget == nullptr)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    if (Visible())
        UpdateVisible();
}

void TForm::UpdateCaption() {
    if (native() != nullptr && native()->window)
        native()->window->setWindowTitle(FromUtf8(Caption()));
}

void TForm::UpdateVisible() {
    if (native() == nullptr || !native()->window)
        return;
    QWidget* window = native()->window;
    if (!Visible()) {
        window->hide();
        return;
    }
    // A window that is already shown is left alone, so it is not re-centred or raised again.
    if (window->isVisible())
        return;
    // shownBefore makes this block run on the first show only. Controls with ParentFont keep the
    // window's font, which CreateHandle set to the application font.
    if (!native()->shownBefore) {
        // Looking fonts up loads the whole font configuration: only for a window that shows.
        native()->shownBefore = true;
        qt::PrepareToShow();
        for (TControl* control : Controls())
            if (!control->ParentFont && control->native() != nullptr && control->native()->widget)
                control->native()->widget->setFont(qt::LayoutFont(control->Font));
    }
    // Centring uses the primary screen's available area and is repeated on every show that follows
    // a hide. For example, a 400×300 window on an available area of 1920×1040 at the origin lands
    // at (760, 370).
    if (Position == TPosition::poScreenCenter) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                                    window->size(), screen->availableGeometry()));
    }
    window->show();
    // raise brings the window above its siblings; activateWindow asks for keyboard focus, which
    // the window manager may refuse.
    window->raise();
    window->activateWindow();
}

std::uintptr_t TForm::Handle() const {
    // 0 until CreateHandle has made the window.
    if (native() == nullptr || !native()->window)
        return 0;
    return static_cast<std::uintptr_t>(native()->window->winId());
}

void TButton::UpdateEnabled() {
    // Does nothing before the widget exists; CreateControl reads Enabled() once at creation, so
    // later changes are applied here.
    if (native() != nullptr && native()->widget)
        native()->widget->setEnabled(Enabled());
}

} // namespace tk
