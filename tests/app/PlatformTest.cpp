// The window layer's own rules: the error box, 8-bit text, hints, actions,
// mouse events, the cursor.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QWindow>
#include <QTest>
#include <QtMath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "ActnList.h"
#include "Classes.h"
#include "ExpectedTexts.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GuiTestSupport.h"
#include "StdCtrls.h"

namespace {

using guitest::AcceptMessageBox;
using guitest::MessageBoxSeen;
using guitest::ModalDriver;
using guitest::ScreenPixels;

// Whether a stop is added depends on the last character's code alone: it is added when that code
// is above 0x2E, the full stop itself. A slash, 0x2F, is one above and gets a stop, while a
// hyphen, 0x2D, is one below and does not. The \xE9 case needs the byte compared as unsigned,
// since as a signed char it would be negative and count as lower. An empty message has no last
// character and stays empty.
TEST(ErrorBox, AddsAFullStopUnlessTheLastCharacterIsOneOrLower)
{
    const struct {
        const char* Message;
        const char* Shown;
    } cases[] = {
        {"Cannot open file /tmp/backup", "Cannot open file /tmp/backup."},
        {"Cannot create file /tmp/backup_repaired.zip", "Cannot create file /tmp/backup_repaired.zip."},
        {"Stream read error", "Stream read error."},
        {"Ends in a digit 7", "Ends in a digit 7."},
        {"Already ends.", "Already ends."},
        {"Ends in a hyphen -", "Ends in a hyphen -"},  // 0x2D
        {"Ends in a comma,", "Ends in a comma,"},      // 0x2C
        {"Ends in a blank ", "Ends in a blank "},      // 0x20
        {"Ends in a slash/", "Ends in a slash/."},     // 0x2F
        {"Ends in \xE9", "Ends in \xE9."},             // an 8-bit letter
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(WithFullStop(c.Message), c.Shown);
    }
}

// An exception that leaves an action's handler reaches the box, captioned
// with the application title, and the program goes on.
TEST(ErrorBox, ShowsWhatLeavesAHandlerAndTheLoopGoesOn)
{
    // EFOpenError is given only the file name, so the words before the name are added on the way
    // to the box. The out-of-memory text is a fixed one, and a standard exception shows its own
    // message. All three gain the full stop tested above.
    const struct {
        const char* Name;
        std::function<void()> Raise;
        const char* Shown;
    } cases[] = {
        {"file error", [] { throw EFOpenError("/tmp/missing"); }, "Cannot open file /tmp/missing."},
        {"heap exhausted", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"standard exception", [] { throw std::runtime_error("Broken pipe"); }, "Broken pipe."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAction action(nullptr);
        action.OnExecute = [&](TObject*) { c.Raise(); };
        MessageBoxSeen seen;
        {
            // The step that answers the box has to be in place before Execute, because the box is
            // modal and holds Execute up until somebody accepts it.
            ModalDriver driver({AcceptMessageBox(seen)});
            // True here means that the handler was called, not that it succeeded: the exception
            // ends in the box and does not come out of Execute.
            EXPECT_TRUE(action.Execute());
        }
        EXPECT_EQ(seen.Caption, expected::Title);
        EXPECT_EQ(seen.Text, c.Shown);

        // The same action runs again with a handler that does not throw, which shows that the
        // earlier exception left it usable.
        int runs = 0;
        action.OnExecute = [&](TObject*) { ++runs; };
        EXPECT_TRUE(action.Execute());
        EXPECT_EQ(runs, 1);
    }
}

// Every line that the box's label lays out lies whole inside the label,
// on the device pixels of the scale the tests run at, once the window
// manager has given the box its size in its steps.
TEST(ErrorBox, EveryLineOfTheMessageLiesWholeInsideItsLabel)
{
    const char* const names[] = {
        "/tmp/x/no_such_file_repaired.zip",
        "/tmp/mixed_repaired.zip",
        "/tmp/a_rather_long_folder_name/with_another_folder_inside_it/and_a_third_one/backup_of_last_year_repaired.zip",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TAction action(nullptr);
        action.OnExecute = [&](TObject*) { throw EFCreateError(name); };
        // Set near the end of the step below. An ASSERT in there leaves only the lambda, so
        // without this flag a step that never ran would go unnoticed.
        bool checked = false;
        ModalDriver driver({[&](QWidget& Dialog) {
            auto* box = qobject_cast<QMessageBox*>(&Dialog);
            ASSERT_NE(box, nullptr);
            const qreal scale = box->devicePixelRatioF();
            const QSize device = ScreenPixels(box->size(), scale);
            // Dividing by the scale turns device pixels back into the logical units that resize
            // takes. At scale 1.5 a width of 301 device pixels gives 200.67, rounded to 201.
            box->windowHandle()->resize(QSize(qRound(device.width() / scale), qRound(device.height() / scale)));
            // The new size has to reach the box's layout before the label's geometry is read
            // below, or the old geometry would be measured.
            QApplication::processEvents();
            // Qt gives the message label inside a QMessageBox this object name.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text().toStdString(), "Cannot create file " + std::string(name) + ".");

            // QLabel does not tell where its lines fall, so the text is laid out a second time
            // here, with the label's own font and width.
            QTextLayout layout(label->text(), label->font());
            QTextOption wrapping;
            // This mode breaks only between words. A piece too long for the line is not split but
            // sticks out, which the natural width check below catches.
            wrapping.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(wrapping);
            const QRect area = label->contentsRect();
            const int top = label->mapTo(box, area.topLeft()).y();
            // The last device row inside the label. It is rounded from the position within the
            // box, not from the height alone, because the rounding depends on where the label
            // starts. With top 10, height 35 and scale 1.5, 67.5 rounds to 68 and the last row is
            // 67. A line ending at y 35 also gives 67 and passes; one ending at 36 gives 68 and
            // fails.
            const int bottomPixel = qRound((top + area.height()) * scale) - 1;
            int lines = 0;
            qreal y = 0;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(area.width());
                line.setPosition(QPointF(0, y));
                y += line.height();
                ++lines;
                EXPECT_LE(line.naturalTextWidth(), area.width()) << "line " << lines;
                EXPECT_LE(qRound((top + y) * scale) - 1, bottomPixel)
                    << "line " << lines << " ends below the label at scale " << scale;
            }
            layout.endLayout();
            // With no lines at all the loop would check nothing and still pass.
            EXPECT_GE(lines, 1);
            checked = true;
            // The click closes the box and lets Execute return, so it has to come after all the
            // measuring.
            box->button(QMessageBox::Ok)->click();
        }});
        EXPECT_TRUE(action.Execute());
        EXPECT_TRUE(checked);
    }
}

// The choice is made sequence by sequence, not once for the whole text: a valid multi-byte
// sequence stays one character even when a stray byte follows it. When a sequence is invalid or
// cut short, its bytes are converted one at a time. The five bytes that Windows-1252 leaves
// undefined become the replacement character U+FFFD.
TEST(DisplayText, ShowsValidUtf8AsSuchAndEveryOtherByteAsWindows1252)
{
    const struct {
        const char* Bytes;
        const char* Shown; // UTF-8
    } cases[] = {
        {"docs/c.txt\tend", "docs/c.txt\tend"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                          // é in UTF-8
        {"caf\xE9", "caf\xC3\xA9"},                              // é in Windows-1252
        {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},                  // € and Ÿ
        {"\x81\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9"},                    // one of each
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                        // overlong: two bytes
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},        // a surrogate: three bytes
        {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},                    // cut short
        {"\xF0\x9F\x93\xA6 box", "\xF0\x9F\x93\xA6 box"},        // four bytes
        {"\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(DisplayText(c.Bytes).toStdString(), c.Shown);
    }
}

TEST(Hints, TooltipsShowThePartBeforeTheBar)
{
    EXPECT_EQ(GetShortHint("Exit|Quit Quorvant"), "Exit");
    EXPECT_EQ(GetShortHint("Inline Help"), "Inline Help");
    EXPECT_EQ(GetShortHint("|long only"), "");
    // The cut is at the first bar; a cut at the last one would give "a|b".
    EXPECT_EQ(GetShortHint("a|b|c"), "a");
}

TEST(Actions, ADisabledActionDoesNothing)
{
    TAction action(nullptr);
    int runs = 0;
    action.OnExecute = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &action);
        ++runs;
    };
    action.SetEnabled(false);
    // A disabled action returns false and leaves its handler uncalled, so the two Execute calls in
    // this test add up to one run.
    EXPECT_FALSE(action.Execute());
    action.SetEnabled(true);
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(runs, 1);
}

// What one control reported.
struct MouseRecord {
    int Clicks = 0;
    int DoubleClicks = 0;
    std::vector<TMouseButton> Downs;
    std::vector<TMouseButton> Ups;
};

// A shown form with a panel, a picture and a label side by side, each
// recording the mouse events that it reports.
class MouseEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = new TForm(nullptr);
        auto* area = new QWidget;
        Form->setCentralWidget(area);
        auto* panel = new TPanel(area);
        auto* image = new TImage(area);
        auto* label = new TLabel(area);
        label->SetAutoSize(false);
        // Each control is stored under two pointer types: as a widget for geometry and
        // coordinates, and as a click tracker for its events.
        Controls = {{"panel", panel, panel, {}}, {"image", image, image, {}}, {"label", label, label, {}}};
        int left = 10;
        for (Control& control : Controls) {
            // The controls start at x 10, 80 and 150, each 60 wide, which leaves gaps of 10
            // between them and free space to the right of x 210.
            control.Widget->setGeometry(left, 10, 60, 40);
            left += 70;
            // The handlers keep this reference into the vector's element, so Controls must not
            // grow or be refilled once they are set. Tests clear a record by assigning to it in
            // place, which keeps the reference valid.
            MouseRecord& record = control.Record;
            control.Events->OnClick = [&record](TObject*) { ++record.Clicks; };
            control.Events->OnDblClick = [&record](TObject*) { ++record.DoubleClicks; };
            control.Events->OnMouseDown = [&record](TObject*, TMouseButton Button, TShiftState, int, int) {
                record.Downs.push_back(Button);
            };
            control.Events->OnMouseUp = [&record](TObject*, TMouseButton Button, TShiftState, int, int) {
                record.Ups.push_back(Button);
            };
        }
        Form->resize(300, 120);
        Form->Show();
        // The tests send their events to the form's native window, so it has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    }
    // The controls are children inside the form and go with it; the pointers in Controls own
    // nothing.
    void TearDown() override { delete Form; }

    struct Control {
        const char* Name;
        QWidget* Widget;
        TClickTracker* Events;
        MouseRecord Record;
    };

    TForm* Form = nullptr;
    std::vector<Control> Controls;
};

TEST_F(MouseEvents, ALeftPressAndReleaseOnTheControlMakeOneClick)
{
    using Gesture = std::function<void(QWindow* Window, QPoint On, QPoint Off)>;
    // Releasing off the control separates the buttons: the left one still reports its release,
    // though no click, while the right one reports no release. A double click is two presses and
    // two releases but a single click, because the second release does not count as another.
    const struct {
        const char* Name;
        Gesture Act;
        int Clicks;
        int DoubleClicks;
        std::size_t Downs;
        std::size_t Ups;
    } cases[] = {
        {"left click", [](QWindow* W, QPoint On, QPoint) { QTest::mouseClick(W, Qt::LeftButton, {}, On); }, 1, 0, 1, 1},
        {"left press on it, release off it",
         [](QWindow* W, QPoint On, QPoint Off) {
             QTest::mousePress(W, Qt::LeftButton, {}, On);
             QTest::mouseRelease(W, Qt::LeftButton, {}, Off);
         },
         0, 0, 1, 1},
        {"right press on it, release off it",
         [](QWindow* W, QPoint On, QPoint Off) {
             QTest::mousePress(W, Qt::RightButton, {}, On);
             QTest::mouseRelease(W, Qt::RightButton, {}, Off);
         },
         0, 0, 1, 0},
        {"right click", [](QWindow* W, QPoint On, QPoint) { QTest::mouseClick(W, Qt::RightButton, {}, On); },
         0, 0, 1, 1},
        {"middle click", [](QWindow* W, QPoint On, QPoint) { QTest::mouseClick(W, Qt::MiddleButton, {}, On); },
         0, 0, 1, 1},
        {"double click", [](QWindow* W, QPoint On, QPoint) { QTest::mouseDClick(W, Qt::LeftButton, {}, On); },
         1, 1, 2, 2},
    };
    // Inside the 300 by 120 form, but right of and below every control.
    const QPoint off(280, 100);
    for (Control& control : Controls) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(control.Name) + ": " + c.Name);
            control.Record = {};
            // The event goes to the window, not straight to the widget, so Qt itself picks the
            // receiver from the position. The point therefore has to be in the form's coordinates:
            // the panel's centre (29, 19) becomes (39, 29) within the central widget.
            c.Act(Form->windowHandle(), control.Widget->mapTo(Form, control.Widget->rect().center()), off);
            EXPECT_EQ(control.Record.Clicks, c.Clicks);
            EXPECT_EQ(control.Record.DoubleClicks, c.DoubleClicks);
            EXPECT_EQ(control.Record.Downs.size(), c.Downs);
            EXPECT_EQ(control.Record.Ups.size(), c.Ups);
        }
    }
}

TEST_F(MouseEvents, PressAndReleaseNameTheSameButton)
{
    const struct {
        Qt::MouseButton Pressed;
        TMouseButton Reported;
    } cases[] = {{Qt::LeftButton, mbLeft}, {Qt::RightButton, mbRight}, {Qt::MiddleButton, mbMiddle}};
    for (Control& control : Controls) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(control.Name) + ": button " + std::to_string(c.Reported));
            control.Record = {};
            QTest::mouseClick(Form->windowHandle(), c.Pressed, {}, control.Widget->mapTo(Form, QPoint(5, 5)));
            // Comparing whole vectors checks the count as well as the button: a second press or a
            // wrong name both fail.
            EXPECT_EQ(control.Record.Downs, std::vector<TMouseButton>{c.Reported});
            EXPECT_EQ(control.Record.Ups, std::vector<TMouseButton>{c.Reported});
        }
    }
}

TEST(ScreenCursor, TheBusyCursorCoversTheApplicationUntilTheDefaultReturns)
{
    Screen->SetCursor(crHourGlass);
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    Screen->SetCursor(crDefault);
    // Qt keeps override cursors on a stack, so null means that none is left, not merely that the
    // top one changed. One left behind would cover the application in later tests too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

} // namespace
