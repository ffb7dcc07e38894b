/*
 * Runs the program's windows on top of Qt. Initialize must come before any form, because it
 * provides the QApplication that widgets need; CreateForm then makes the first form the main one,
 * and Run shows it, holds the event loop until its closeEvent calls Terminate, and deletes the
 * forms. Forms reach the main form through the shared pointer Application and deregister there
 * when destroyed. A form centres itself on its first showing and once more if its real frame turns
 * out different.
 */
#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "Dialogs.h"

TApplication* Application = nullptr;

namespace {

TScreen TheScreen;

// Windows face names that the forms ask for, and the faces that stand in for them.
void SubstituteFontFaces()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

QMargins FrameMarginsOf(const QWidget& Window)
{
    const QRect frame = Window.frameGeometry();
    const QRect client = Window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

} // namespace

TScreen* Screen = &TheScreen;

// ---- TApplication ------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) { Application = this; }

TApplication::~TApplication()
{
    // The order matters: forms are widgets and must go while the QApplication lives, and resetting
    // the cursor needs it too. Application stays set meanwhile, so that each dying form can clear
    // FMainForm.
    DestroyComponents();
    if (FQtApplication)
        Screen->SetCursor(crDefault);
    FQtApplication.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    // An instance made elsewhere is used as it is and not owned, so FQtApplication stays empty and
    // the destructor leaves the cursor alone.
    if (!QApplication::instance())
        FQtApplication = std::make_unique<QApplication>(FArgc, FArgv);
    // Closing the main form ends the loop through Terminate; otherwise Qt could end it when the
    // last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    SubstituteFontFaces();
}

void TApplication::Run()
{
    if (FMainForm) {
        FMainForm->Show();
        QApplication::exec();
    }
    DestroyComponents();
}

void TApplication::Terminate() { QCoreApplication::quit(); }

void TApplication::ShowException(const String& Message)
{
    QWidget* parent = QApplication::activeWindow();
    if (!parent)
        parent = FMainForm;
    TMessageBox box(QMessageBox::Critical, DisplayText(FTitle), DisplayText(WithFullStop(Message)), QMessageBox::Ok,
                    parent);
    // Otherwise Qt would guess the format, and a message containing markup could be shown as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TApplication::FormDestroyed(TForm* Form) noexcept
{
    if (FMainForm == Form)
        FMainForm = nullptr;
}

void TApplication::DestroyComponents() noexcept
{
    // The count is read anew on every pass, so the loop relies on a component leaving the list as
    // it is deleted.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
}

void DispatchEvent(const TNotifyEvent& Handler, TObject* Sender) noexcept
{
    // Without an application object the handler is not run at all.
    if (Handler && Application)
        Application->Dispatch([&] { Handler(Sender); });
}

String WithFullStop(String Message)
{
    // The cast keeps bytes from 128 up above '.' where char is signed, so text ending in a
    // non-ASCII UTF-8 letter gets its stop. "Done" becomes "Done.", while "Done!" stays, since '!'
    // is 33 and '.' is 46.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        Message += '.';
    return Message;
}

// ---- TForm -------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : QMainWindow(nullptr), TComponent(AOwner)
{
    setFont(OwnFont(QStringLiteral("MS Sans Serif"), 11));
}

TForm::~TForm()
{
    if (Application)
        Application->FormDestroyed(this);
}

void TForm::Show()
{
    // A minimised window is neither visible nor in front: restore it first.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
    raise();
    activateWindow();
}

void TForm::Close() { close(); }

void TForm::SetBorderStyle(TFormBorderStyle BorderStyle)
{
    FBorderStyle = BorderStyle;
    // CustomizeWindowHint turns off the default title bar hints, so just the title, system menu
    // and close button are asked for.
    if (BorderStyle == bsDialog)
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    else
        setWindowFlags(Qt::Window);
}

void TForm::SetCaption(const String& Caption) { setWindowTitle(DisplayText(Caption)); }

void TForm::SetClientSize(int Width, int Height)
{
    // The size hint serves before the menu bar has been laid out: a client height of 300 under a
    // 20 pixel bar makes the window 320 high.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    if (FBorderStyle == bsDialog)
        setFixedSize(Width, Height + menuHeight);
    else
        resize(Width, Height + menuHeight);
}

void TForm::setVisible(bool Visible)
{
    if (Visible)
        PlaceOnFirstShowing();
    QMainWindow::setVisible(Visible);
}

void TForm::PlaceOnFirstShowing()
{
    if (FShownBefore)
        return;
    // Set even for poDesigned; later showings keep the place where the user left the window.
    FShownBefore = true;
    if (FPosition == poDesigned)
        return;
    // windowHandle() is null until the native window exists, and both the filter and PlaceCentred
    // use it.
    create();
    windowHandle()->installEventFilter(this);
    FAwaitingFrame = true;
    PlaceCentred();
}

// Centres the frame over the reference window or the screen, by the frame
// that the platform draws round this window where it is known, else by the
// reference window's.
void TForm::PlaceCentred()
{
    // An owner that is not a form, such as the application, gives null here, and the main form
    // takes its place. A reference that is hidden or is this form itself leads to the screen
    // instead.
    const TForm* reference = dynamic_cast<const TForm*>(Owner());
    if (!reference && Application)
        reference = Application->MainForm();
    const bool overReference = FPosition == poOwnerFormCenter && reference && reference != this && reference->isVisible();
    FPlacedByFrame = windowHandle()->frameMargins();
    if (FPlacedByFrame.isNull() && overReference)
        FPlacedByFrame = FrameMarginsOf(*reference);
    QPoint place;
    if (overReference)
        place = CentredOver(reference->frameGeometry(), FPlacedByFrame);
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        place = CentredOver(screen->availableGeometry(), FPlacedByFrame);
    // Placed by its client area, which the platform puts exactly where asked.
    const QPoint frameAt(std::max(place.x(), 0), std::max(place.y(), 0));
    // The clamp keeps the top-left corner of an oversized frame at 0 or beyond: with a 30 pixel
    // title bar, the client area then starts at y 30.
    setGeometry(QRect(frameAt + QPoint(FPlacedByFrame.left(), FPlacedByFrame.top()), size()));
}

// A window manager tells the frame only once the window is mapped: when the
// window is first exposed, a frame other than the one it was placed by places
// it once more, before the user can have moved it.
bool TForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Expose is also sent when a window gets covered or hidden, hence isExposed(). Clearing the
    // flag and the filter makes this a single correction.
    if (FAwaitingFrame && Watched == windowHandle() && Event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        FAwaitingFrame = false;
        windowHandle()->removeEventFilter(this);
        if (windowHandle()->frameMargins() != FPlacedByFrame)
            PlaceCentred();
    }
    return QMainWindow::eventFilter(Watched, Event);
}

QPoint TForm::CentredOver(const QRect& Reference, const QMargins& Frame) const
{
    const QSize outer = size().grownBy(Frame);
    // Over a reference 1000 wide at x 100, a 400 wide form with 5 pixel side borders is 410
    // outside and lands at 100 + 295 = 395.
    return {Reference.left() + (Reference.width() - outer.width()) / 2,
            Reference.top() + (Reference.height() - outer.height()) / 2};
}

void TForm::closeEvent(QCloseEvent* Event)
{
    Event->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::keyPressEvent(QKeyEvent* Event)
{
    // Enter on the number pad carries KeypadModifier, which must not make it count as a modified
    // key.
    const auto modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && modifiers == Qt::NoModifier && ClickDefaultButton())
        return;
    // Escape stops here, whatever its modifiers, and does not close the form.
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        return;
    }
    QMainWindow::keyPressEvent(Event);
}

bool TForm::ClickDefaultButton()
{
    // A focused button takes precedence over the default one. Otherwise all descendants are
    // searched, and the last match wins.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (!button) {
        for (auto* candidate : findChildren<QPushButton*>())
            if (candidate->isDefault() && candidate->isVisible() && candidate->isEnabled())
                button = candidate;
    }
    if (!button)
        return false;
    button->click();
    return true;
}

TForm* FormOf(QWidget* Parent) { return Parent ? dynamic_cast<TForm*>(Parent->window()) : nullptr; }

// ---- TScreen -------------------------------------------------------------------

void TScreen::SetCursor(TCursor Cursor)
{
    // Qt stacks override cursors; this keeps at most one entry of ours. Going from default to A,
    // to B and back pushes once, changes once and pops once.
    if (Cursor == FCursor)
        return;
    if (Cursor == crDefault)
        QGuiApplication::restoreOverrideCursor();
    else if (FCursor == crDefault)
        QGuiApplication::setOverrideCursor(CursorOf(Cursor));
    else
        QGuiApplication::changeOverrideCursor(CursorOf(Cursor));
    FCursor = Cursor;
}
