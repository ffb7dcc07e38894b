/*
 * Drives the program's windows from tests by supplying what a user would: answers to modal
 * dialogs, key strokes and mouse clicks. ModalDriver polls from a timer, so it still runs while a
 * dialog's own event loop blocks the test. UrlRecorder reroutes Qt's application-wide URL handlers
 * to itself for as long as it lives. The mouse helpers need a shown window, because they send
 * events to its native handle. WindowsTest builds both windows afresh for each test and frees them
 * afterwards.
 */
#include "GuiTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "about.h"
#include "main.h"

namespace guitest {

namespace {

// The constructor and destructor of UrlRecorder both walk this list, so a scheme added here is
// registered and unregistered alike.
const char* const RecordedSchemes[] = {"", "http", "https", "file", "ftp", "gopher", "mailto", "news", "telnet", "wais"};

void CloseDialog(QWidget& Dialog)
{
    // reject() ends a QDialog's exec() with the Rejected result; a plain widget has no result and
    // is just closed.
    if (auto* dialog = qobject_cast<QDialog*>(&Dialog))
        dialog->reject();
    else
        Dialog.close();
}

} // namespace

// ---- ModalDriver -------------------------------------------------------------------

ModalDriver::ModalDriver(std::vector<Step> Steps, int TimeoutMs)
    : FSteps(std::move(Steps)), FDeadline(QDateTime::currentMSecsSinceEpoch() + TimeoutMs)
{
    connect(&FTimer, &QTimer::timeout, this, &ModalDriver::Poll);
    FTimer.start(10);
}

ModalDriver::~ModalDriver()
{
    // No poll may run a step once the count of finished steps is being judged.
    FTimer.stop();
    EXPECT_TRUE(Done()) << "only " << FNext << " of " << FSteps.size() << " expected dialogs came up";
}

void ModalDriver::Poll()
{
    // A dialog counts as new when it differs from the last one handled. The guarded pointer turns
    // null when that dialog is destroyed, so a later dialog at the same address is still seen as
    // new.
    QWidget* dialog = QApplication::activeModalWidget();
    const bool fresh = dialog && dialog != FLastDialog.data();
    if (fresh) {
        FLastDialog = dialog;
        if (!Done()) {
            // The index moves on before the step runs, so Done() is already true inside the last
            // step.
            FSteps[FNext++](*dialog);
            return;
        }
        ADD_FAILURE() << "an unexpected dialog came up: " << dialog->windowTitle().toStdString();
        CloseDialog(*dialog);
        return;
    }
    // The deadline runs from the driver's construction and covers the whole sequence, not each
    // dialog separately.
    if (dialog && QDateTime::currentMSecsSinceEpoch() > FDeadline) {
        ADD_FAILURE() << "a dialog stayed up: " << dialog->windowTitle().toStdString();
        CloseDialog(*dialog);
    }
}

ModalDriver::Step AcceptMessageBox(MessageBoxSeen& Seen)
{
    // Seen is captured by reference and must outlive the driver. A failed ASSERT leaves only this
    // step; Poll then closes the dialog at the deadline.
    return [&Seen](QWidget& Dialog) {
        auto* box = qobject_cast<QMessageBox*>(&Dialog);
        ASSERT_NE(box, nullptr) << "expected a message box";
        Seen.Caption = box->windowTitle().toStdString();
        Seen.Text = box->text().toStdString();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        ok->click();
    };
}

// ---- UrlRecorder --------------------------------------------------------------------

UrlRecorder::UrlRecorder()
{
    // Qt calls the handler by its name, so Open must stay a slot. The handlers are global, so two
    // recorders must not overlap.
    for (const char* scheme : RecordedSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
}

UrlRecorder::~UrlRecorder()
{
    for (const char* scheme : RecordedSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void UrlRecorder::Open(const QUrl& Url) { Urls.append(Url); }

// ---- input ----------------------------------------------------------------------------

void SendAltLetter(QWidget& Window, Qt::Key Letter)
{
    // The letter may run a command that destroys the target; the guarded pointer then skips the
    // release.
    QPointer<QWidget> target = Window.focusWidget() ? Window.focusWidget() : &Window;
    QTest::keyPress(target.data(), Qt::Key_Alt, Qt::AltModifier);
    // A letter key is named by its upper-case character, in any script.
    const QString text = QString(QChar(static_cast<char16_t>(Letter))).toLower();
    // The text is passed explicitly to serve letters beyond ASCII: key 0x41F goes out with the
    // character 0x43F.
    QTest::sendKeyEvent(QTest::Click, target.data(), Letter, text, Qt::AltModifier);
    if (target)
        QTest::keyRelease(target.data(), Qt::Key_Alt, Qt::AltModifier);
}

void SendAltAlone(QWidget& Window)
{
    QWidget* target = Window.focusWidget() ? Window.focusWidget() : &Window;
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(target, Qt::Key_Alt, Qt::AltModifier);
}

namespace {

QPoint InWindow(QWidget& Control, QPoint At) { return Control.mapTo(Control.window(), At); }

} // namespace

void ClickAt(QWidget& Control, QPoint At)
{
    // Sending to the window leaves it to Qt to find the widget under the point, so hidden or
    // disabled controls behave as they do for a user.
    QTest::mouseClick(Control.window()->windowHandle(), Qt::LeftButton, {}, InWindow(Control, At));
}

void PressAt(QWidget& Control, QPoint At, Qt::MouseButton Button)
{
    // Sends no release; the caller must follow with one.
    QTest::mousePress(Control.window()->windowHandle(), Button, {}, InWindow(Control, At));
}

void DoubleClickAt(QWidget& Control, QPoint At)
{
    QTest::mouseDClick(Control.window()->windowHandle(), Qt::LeftButton, {}, InWindow(Control, At));
}

QSize ScreenPixels(const QSize& Size, qreal Scale)
{
    // The step is 1 at scale 1.25, so 483 becomes 603.75 and then 604. At 1.5 the step is 2 and
    // odd results lose a pixel. Scale must be at least 0.5, or the step would be 0.
    const int step = qRound(Scale);
    const auto snapped = [&](int Length) {
        const int asked = qRound(Length * Scale);
        return asked - asked % step;
    };
    return {snapped(Size.width()), snapped(Size.height())};
}

std::vector<std::string> ShownLines(const TMemo& Memo)
{
    std::vector<std::string> lines;
    for (int i = 0; i < Memo.Lines().Count(); ++i)
        lines.push_back(Memo.ShownLine(i).toStdString());
    return lines;
}

// ---- WindowsTest ------------------------------------------------------------------------

void WindowsTest::SetUp()
{
    Application->CreateForm(FormQuorvant);
    Application->CreateForm(AboutBox);
    FormQuorvant->Show();
    // A failure here is fatal, so the test body does not run against a window without the keyboard
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormQuorvant));
}

void WindowsTest::TearDown()
{
    // The global pointers are cleared after deletion, so none dangles between tests.
    delete AboutBox;
    AboutBox = nullptr;
    delete FormQuorvant;
    FormQuorvant = nullptr;
}

TFormQuorvant* WindowsTest::Main() const { return FormQuorvant; }
TAboutBox* WindowsTest::About() const { return AboutBox; }

} // namespace guitest
