// Helpers for driving the windows on the offscreen platform.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class TFormQuorvant;
class TAboutBox;
class TMemo;

namespace guitest {

// Works the modal dialogs that the code under test brings up, one step per
// dialog in the order they come, from a timer that runs inside the dialogs'
// own loops. A dialog that does not come up in time, or stays up after its
// step, fails the test and is closed, so that a fault never hangs the run.
class ModalDriver : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(QWidget& Dialog)>;

    explicit ModalDriver(std::vector<Step> Steps, int TimeoutMs = 10000);
    ~ModalDriver() override;

    // True when every step has run.
    bool Done() const noexcept { return FNext == FSteps.size(); }

private:
    void Poll();

    std::vector<Step> FSteps;
    std::size_t FNext = 0;
    QPointer<QWidget> FLastDialog;
    QTimer FTimer;
    qint64 FDeadline;
};

// Collects the addresses handed to the desktop's handlers, for every scheme
// the program uses; no browser ever starts.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;

    QList<QUrl> Urls;

public slots:
    void Open(const QUrl& Url);
};

// The text of a message box and its caption; clicks its OK button.
struct MessageBoxSeen {
    std::string Caption;
    std::string Text;
};
ModalDriver::Step AcceptMessageBox(MessageBoxSeen& Seen);

// Alt with a letter of any script as a keyboard sends it: Alt pressed, the
// letter, Alt released.
void SendAltLetter(QWidget& Window, Qt::Key Letter);
// Alt pressed and released alone.
void SendAltAlone(QWidget& Window);

// A left-button press and release, or a double click, at a point of a
// control, delivered through its window as the platform delivers them.
void ClickAt(QWidget& Control, QPoint At);
void PressAt(QWidget& Control, QPoint At, Qt::MouseButton Button = Qt::LeftButton);
void DoubleClickAt(QWidget& Control, QPoint At);

// The device pixels that a window of Size gets at Scale on an X display:
// Qt asks the window manager for its scaled size in steps of the scale
// rounded to whole pixels, and the manager rounds down to a step, so a
// window 483 pixels wide gets 724 device pixels at 1.5, not 725.
QSize ScreenPixels(const QSize& Size, qreal Scale);

// The log's lines as the window shows them.
std::vector<std::string> ShownLines(const TMemo& Memo);

// The program's two windows as start-up creates them, the main window shown
// and active.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TFormQuorvant* Main() const;
    TAboutBox* About() const;
};

} // namespace guitest
