// The log control on its own: its lines, wrapping, selection with the mouse
// and the keyboard, copy, the primary selection, dragging text out, the
// context menu and scrolling.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "StdCtrls.h"

namespace {

using guitest::ShownLines;
using Lines = std::vector<std::string>;

bool HasPrimarySelection() { return QApplication::clipboard()->supportsSelection(); }

// A memo that keeps hold of what it hands to the primary selection and to a
// drag, so that they can be read where the platform has no primary selection.
class RecordingMemo : public TMemo {
public:
    using TMemo::TMemo;

    // The text of the primary selection this memo offered last.
    QString Primary() const { return FPrimary ? FPrimary->text() : QString(); }
    // That primary selection itself, where this memo holds it.
    std::unique_ptr<QMimeData> TakePrimary() { return std::move(FOwnPrimary); }
    const QMimeData* Dragged() const { return FDragged.get(); }
    int Offers() const noexcept { return FOffers; }

protected:
    void OfferPrimarySelection(std::unique_ptr<QMimeData> Data) override
    {
        ++FOffers;
        FPrimary = Data.get();
        if (HasPrimarySelection())
            TMemo::OfferPrimarySelection(std::move(Data));
        else
            FOwnPrimary = std::move(Data);
    }
    void DragOut(std::unique_ptr<QMimeData> Data) override { FDragged = std::move(Data); }

private:
    QPointer<QMimeData> FPrimary;
    std::unique_ptr<QMimeData> FOwnPrimary;
    std::unique_ptr<QMimeData> FDragged;
    int FOffers = 0;
};

// A memo filling a small window, in the log's font, with the focus.
class Memo : public ::testing::Test {
protected:
    void SetUp() override
    {
        FLayout = new QVBoxLayout(&FWindow);
        FLayout->setContentsMargins(0, 0, 0, 0);
        FWindow.resize(400, 200);
        FWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FWindow));
        Renew();
    }

    // A new memo in place of the old, which goes with all its state.
    void Renew()
    {
        delete FMemo;
        FMemo = new RecordingMemo(&FWindow);
        FLayout->addWidget(FMemo);
        FMemo->setFont(OwnFont(QStringLiteral("Courier New"), 12));
        FMemo->show();
        FLayout->activate();
        FMemo->setFocus();
    }

    RecordingMemo& Log() const { return *FMemo; }

    // Adds the lines and lets control return, as after a command.
    void Add(const Lines& Added) const
    {
        for (const std::string& line : Added)
            FMemo->Lines().Add(line);
        QApplication::processEvents();
    }

    qreal Advance() const { return QFontMetricsF(FMemo->font()).horizontalAdvance(QLatin1Char('x')); }

    // A point of the viewport just right of the boundary before Column in
    // the first row of Line (text without tabs).
    QPoint At(int Line, int Column) const
    {
        const QRect line = FMemo->LineRect(Line);
        return {TMemo::Margin() + qRound(Column * Advance()) + 1, line.top() + RowHeight() / 2};
    }

    void Keys(std::initializer_list<QKeyCombination> Keys) const
    {
        for (const QKeyCombination key : Keys)
            QTest::keyClick(FMemo, key.key(), key.keyboardModifiers());
    }

    // How many characters of Text fit the width of one row.
    int FittingColumns() const
    {
        return static_cast<int>((FMemo->viewport()->width() - 2 * TMemo::Margin()) / Advance());
    }

    int RowHeight() const { return FMemo->fontMetrics().lineSpacing(); }

    // The first line that starts within the view.
    int FirstWholeLine() const
    {
        for (int line = 0; line < FMemo->Lines().Count(); ++line)
            if (const QRect rect = FMemo->LineRect(line); !rect.isEmpty() && rect.top() >= 0)
                return line;
        return -1;
    }

    void Wheel(int Notches) const
    {
        const QPoint inside(20, 20);
        QWheelEvent wheel(inside, FMemo->viewport()->mapToGlobal(inside), {}, {0, 120 * Notches}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(FMemo->viewport(), &wheel);
    }

    // The window resized so that its viewport gets Size.
    void ResizeViewport(QSize Size)
    {
        FWindow.resize(FWindow.size() + Size - FMemo->viewport()->size());
        ASSERT_TRUE(QTest::qWaitFor([&] { return FMemo->viewport()->size() == Size; }));
    }

    // A double click at Point, its button still down.
    void DoubleClick(QPoint Point) const
    {
        QTest::mousePress(FMemo->viewport(), Qt::LeftButton, {}, Point);
        QTest::mouseRelease(FMemo->viewport(), Qt::LeftButton, {}, Point);
        QTest::mousePress(FMemo->viewport(), Qt::LeftButton, {}, Point);
        QTest::mouseDClick(FMemo->viewport(), Qt::LeftButton, {}, Point);
    }

    // A triple click at Point, its button still down.
    void TripleClick(QPoint Point) const
    {
        DoubleClick(Point);
        QTest::mouseRelease(FMemo->viewport(), Qt::LeftButton, {}, Point);
        QTest::mousePress(FMemo->viewport(), Qt::LeftButton, {}, Point);
    }

    // Moves the pointer to Point with the left button down, and lets it go
    // there.
    void DragTo(QPoint Point) const
    {
        QTest::mouseMove(FMemo->viewport(), Point);
        QTest::mouseRelease(FMemo->viewport(), Qt::LeftButton, {}, Point);
    }

    QWidget FWindow;
    QVBoxLayout* FLayout = nullptr;
    RecordingMemo* FMemo = nullptr;
};

TEST_F(Memo, KeepsTheAddedBytesAndShowsThemAsText)
{
    const struct {
        const char* Added;
        const char* Shown;
    } cases[] = {
        {"Recovered OK:\tplain.txt", "Recovered OK:\tplain.txt"},
        {"", ""},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},                       // UTF-8
        {"na\xEFve \x80.txt", "na\xC3\xAFve \xE2\x82\xAC.txt"},      // Windows-1252
        {"\xC3", "\xC3\x83"},                                         // a lead byte alone
    };
    for (const auto& c : cases)
        Log().Lines().Add(c.Added);
    ASSERT_EQ(Log().Lines().Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < Log().Lines().Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Log().Lines().Strings(i), cases[i].Added);
        EXPECT_EQ(Log().ShownLine(i).toStdString(), cases[i].Shown);
    }
    for (int outside : {-1, Log().Lines().Count()}) {
        EXPECT_THROW(Log().Lines().Strings(outside), std::out_of_range);
        EXPECT_THROW(Log().ShownLine(outside), std::out_of_range);
    }
}

TEST_F(Memo, ShowsTheLastLineOnceControlReturns)
{
    Lines added;
    for (int i = 0; i < 5000; ++i)
        added.push_back("Recovered OK:\tentry-" + std::to_string(i) + ".bin");
    Add(added);
    QScrollBar& bar = *Log().verticalScrollBar();
    EXPECT_GT(bar.maximum(), 4900);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_TRUE(Log().viewport()->rect().contains(Log().LineRect(4999)));
    EXPECT_TRUE(Log().LineRect(0).isEmpty());
    EXPECT_EQ(Log().CaretPos(), QPoint(static_cast<int>(added.back().size()), 4999));

    // Scrolled up by the user, the next lines bring the end back.
    bar.setValue(0);
    EXPECT_FALSE(Log().LineRect(0).isEmpty());
    Add({"Recovered 5000 out of 5000 files."});
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_TRUE(Log().viewport()->rect().contains(Log().LineRect(5000)));
}

TEST_F(Memo, ClearEmptiesTheLinesTheViewAndTheSelection)
{
    Add(Lines(300, "some line"));
    Log().SelectAll();
    Log().Clear();
    EXPECT_EQ(Log().Lines().Count(), 0);
    EXPECT_EQ(Log().SelText(), QString());
    EXPECT_EQ(Log().CaretPos(), QPoint(0, 0));
    EXPECT_EQ(Log().verticalScrollBar()->maximum(), 0);
    Keys({Qt::CTRL | Qt::Key_A, Qt::SHIFT | Qt::Key_Left, Qt::Key_PageDown});
    EXPECT_EQ(Log().SelText(), QString());
    const QPoint below(10, Log().viewport()->height() + 20);
    QTest::mousePress(Log().viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(Log().viewport(), below);
    QMouseEvent drag(QEvent::MouseMove, below, Log().viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(Log().viewport(), &drag);
    QTest::qWait(250);
    QTest::mouseRelease(Log().viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(Log().SelText(), QString());

    Add({"again"});
    EXPECT_EQ(ShownLines(Log()), Lines{"again"});
    EXPECT_EQ(Log().LineRect(0).top(), TMemo::Margin()) << "the first line below the top margin";
}

// A line longer than a row wraps at the last blank that fits, or, with no
// blank, after as many characters as fit; no row runs past the view.
TEST_F(Memo, WrapsALongLineAtAWordOrAnywhere)
{
    const int fit = FittingColumns();
    ASSERT_GT(fit, 20);
    std::string words;
    while (static_cast<int>(words.size()) < 3 * fit)
        words += "word" + std::to_string(words.size() % 7) + " ";
    const std::string firstRowOfWords = words.substr(0, words.rfind(' ', static_cast<std::size_t>(fit)));
    const struct {
        const char* Name;
        std::string Line;
        std::string FirstRow;
        int Rows;
    } cases[] = {
        {"one word", std::string(static_cast<std::size_t>(2 * fit + 3), 'w'),
         std::string(static_cast<std::size_t>(fit), 'w'), 3},
        {"words", words, firstRowOfWords, 4},
        {"fits", std::string(static_cast<std::size_t>(fit), 'f'), std::string(static_cast<std::size_t>(fit), 'f'), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Log().Clear();
        Add({c.Line});
        Keys({Qt::CTRL | Qt::Key_Home, Qt::SHIFT | Qt::Key_End});
        EXPECT_EQ(Log().SelText().toStdString(), c.FirstRow);
        const QRect line = Log().LineRect(0);
        EXPECT_LE(line.height(), c.Rows * RowHeight() + 1);
        EXPECT_GE(line.height(), c.Rows * RowHeight() - 1);
        // The rows together still hold the whole line.
        Log().SelectAll();
        EXPECT_EQ(Log().SelText().toStdString(), c.Line);
    }
}

// What is selected is copied as shown: lines joined with "\n", invalid
// UTF-8 as Windows-1252, tabs kept.
TEST_F(Memo, ASelectionWithTheMouseCopiesExactlyTheShownText)
{
    Add({"first line", "na\xEFve \x80 entry", "third\tline", "fourth line"});
    const struct {
        const char* Name;
        QPoint From;
        QPoint To;
        bool ShiftClick;
        const char* Copied;
    } cases[] = {
        {"within a line", At(0, 2), At(0, 7), false, "rst l"},
        {"backwards", At(0, 7), At(0, 2), false, "rst l"},
        {"across lines", At(0, 6), At(1, 4), false, "line\nna\xC3\xAFv"},
        {"whole 8-bit line", At(1, 0), At(2, 0), false, "na\xC3\xAFve \xE2\x82\xAC entry\n"},
        {"across a tab", At(2, 2), At(3, 3), true, "ird\tline\nfou"},
        {"below the last line", At(3, 7), QPoint(At(3, 7).x(), Log().viewport()->height() - 2), false, "line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget* view = Log().viewport();
        Keys({Qt::CTRL | Qt::Key_Home}); // a press on the selection would drag it out
        if (c.ShiftClick) {
            QTest::mouseClick(view, Qt::LeftButton, {}, c.From);
            QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, c.To);
        } else {
            QTest::mousePress(view, Qt::LeftButton, {}, c.From);
            QTest::mouseMove(view, c.To);
            QTest::mouseRelease(view, Qt::LeftButton, {}, c.To);
        }
        EXPECT_EQ(Log().SelText().toStdString(), c.Copied);
        QApplication::clipboard()->clear();
        Keys({Qt::CTRL | Qt::Key_C});
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.Copied);
        if (QApplication::clipboard()->supportsSelection()) {
            EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection).toStdString(), c.Copied);
        }
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    }
}

TEST_F(Memo, ADoubleClickSelectsAWord)
{
    Add({"Recovered OK:\tdocs/notes.txt", "Corrupted file:\tUnknown Filename"});
    QTest::mouseDClick(Log().viewport(), Qt::LeftButton, {}, At(1, 2));
    EXPECT_EQ(Log().SelText().toStdString(), "Corrupted");
    QTest::mouseDClick(Log().viewport(), Qt::LeftButton, {}, At(0, 3));
    EXPECT_EQ(Log().SelText().toStdString(), "Recovered");
}

// A drag takes the primary selection once, when the button comes up, not
// at every move.
TEST_F(Memo, ADragOffersThePrimarySelectionOnceWhenReleased)
{
    Add({"alpha beta gamma", "delta epsilon zeta", "eta theta iota"});
    QWidget* view = Log().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, At(0, 2));
    for (const QPoint to : {At(0, 9), At(1, 4), At(2, 3)})
        QTest::mouseMove(view, to);
    EXPECT_EQ(Log().Offers(), 0);
    QTest::mouseRelease(view, Qt::LeftButton, {}, At(2, 3));
    EXPECT_EQ(Log().Offers(), 1);
    EXPECT_EQ(Log().Primary().toStdString(), "pha beta gamma\ndelta epsilon zeta\neta");
}

// Each gesture on a new memo: what it selects, and what the primary
// selection then holds.
TEST_F(Memo, GesturesSelectAndFillThePrimarySelection)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(HasPrimarySelection());
    }
    const Lines words{"alpha beta gamma", "delta epsilon zeta", "eta theta iota", "kappa lambda mu"};
    Lines numbered;
    for (int i = 0; i < 10000; ++i)
        numbered.push_back("line " + std::to_string(i));
    const std::string all = "alpha beta gamma\ndelta epsilon zeta\neta theta iota\nkappa lambda mu";
    constexpr int HeldLines = 100; // lines a drag 40 pixels past the bottom selects within 2 s
    QWidget* view = nullptr;
    const struct {
        const char* Name;
        const Lines& Added;
        std::function<void()> Gesture;
        std::string Selected; // for the held drag, how the selection starts
        std::string Primary;  // when it is not the selection
    } cases[] = {
        {"drag", words, [&] { QTest::mousePress(view, Qt::LeftButton, {}, At(0, 2)); DragTo(At(1, 5)); },
         "pha beta gamma\ndelta", {}},
        {"shift-click", words,
         [&] {
             QTest::mouseClick(view, Qt::LeftButton, {}, At(0, 6));
             QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, At(2, 3));
         },
         "beta gamma\ndelta epsilon zeta\neta", {}},
        {"double click", words, [&] { DoubleClick(At(1, 8)); DragTo(At(1, 8)); }, "epsilon", {}},
        {"triple click: the line and its break", words, [&] { TripleClick(At(1, 8)); DragTo(At(1, 8)); },
         "delta epsilon zeta\n", {}},
        {"triple click on the last line", words, [&] { TripleClick(At(3, 2)); DragTo(At(3, 2)); },
         "kappa lambda mu", {}},
        {"double click, drag on past a word's middle", words, [&] { DoubleClick(At(0, 7)); DragTo(At(1, 3)); },
         "beta gamma\ndelta", {}},
        {"double click, drag on short of a word's middle", words, [&] { DoubleClick(At(0, 7)); DragTo(At(1, 8)); },
         "beta gamma\ndelta ", {}},
        {"double click, drag back: the word stays", words, [&] { DoubleClick(At(1, 8)); DragTo(At(0, 7)); },
         "beta gamma\ndelta epsilon", {}},
        {"triple click, drag down", words, [&] { TripleClick(At(1, 3)); DragTo(At(2, 3)); },
         "delta epsilon zeta\neta theta iota\n", {}},
        {"triple click, drag up", words, [&] { TripleClick(At(2, 3)); DragTo(At(0, 5)); },
         "alpha beta gamma\ndelta epsilon zeta\neta theta iota\n", {}},
        {"triple click, shift-click", words,
         [&] {
             TripleClick(At(1, 3));
             DragTo(At(1, 3));
             QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, At(3, 2));
         },
         "delta epsilon zeta\neta theta iota\nkappa lambda mu", {}},
        {"Shift+Down", words,
         [&] { Keys({Qt::CTRL | Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::SHIFT | Qt::Key_Down}); },
         "pha beta gamma\nde", {}},
        {"Ctrl+A", words, [&] { Keys({Qt::CTRL | Qt::Key_A}); }, all, {}},
        {"a click on the selection drops it; the primary keeps it", words,
         [&] {
             Keys({Qt::CTRL | Qt::Key_A});
             QTest::mouseClick(view, Qt::LeftButton, {}, At(1, 3));
         },
         "", all},
        {"a drag held past the bottom", numbered,
         [&] {
             QTest::mousePress(view, Qt::LeftButton, {}, At(0, 0));
             const QPoint below(At(0, 3).x(), view->height() - 1 + 40);
             QTest::mouseMove(view, below);
             EXPECT_TRUE(QTest::qWaitFor([&] { return Log().CaretPos().y() >= HeldLines; }, 2000))
                 << "at line " << Log().CaretPos().y();
             QTest::mouseRelease(view, Qt::LeftButton, {}, below);
         },
         "line 0\nline 1\nline 2\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Renew();
        view = Log().viewport();
        Add(c.Added);
        Keys({Qt::CTRL | Qt::Key_Home});
        Log().verticalScrollBar()->setValue(0);
        c.Gesture();
        const std::string selected = Log().SelText().toStdString();
        if (&c.Added == &numbered) {
            EXPECT_EQ(selected.substr(0, c.Selected.size()), c.Selected);
            EXPECT_GE(Log().SelText().count(QLatin1Char('\n')), HeldLines);
        } else {
            EXPECT_EQ(selected, c.Selected);
        }
        const std::string primary = c.Primary.empty() ? selected : c.Primary;
        EXPECT_EQ(Log().Primary().toStdString(), primary);
        if (HasPrimarySelection()) {
            EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection).toStdString(), primary);
        }
    }
}

// The primary selection is made when it is read, from the lines as they
// were when it was offered, even after the log is cleared or the view goes.
TEST_F(Memo, ThePrimarySelectionOutlivesAClearAndTheView)
{
    Add({"first", "second"});
    Log().SelectAll();
    Add({"third"});
    Log().Clear();
    Add({"other"});
    EXPECT_EQ(Log().Primary().toStdString(), "first\nsecond");

    Log().SelectAll();
    std::unique_ptr<QMimeData> kept = Log().TakePrimary();
    Renew();
    const QMimeData* primary =
        HasPrimarySelection() ? QApplication::clipboard()->mimeData(QClipboard::Selection) : kept.get();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->text().toStdString(), "other");
    EXPECT_EQ(primary->formats(), QStringList{QStringLiteral("text/plain")});
}

// Pressed on the selection and moved past the drag distance, the selection
// goes out as plain text and stays selected.
TEST_F(Memo, ADragFromTheSelectionTakesTheTextOut)
{
    Add({"Recovered OK:\tdocs/notes.txt", "Corrupted file:\tUnknown Filename"});
    QWidget* view = Log().viewport();
    Keys({Qt::CTRL | Qt::Key_A});
    const std::string selected = "Recovered OK:\tdocs/notes.txt\nCorrupted file:\tUnknown Filename";
    ASSERT_EQ(Log().SelText().toStdString(), selected);

    const int distance = QApplication::startDragDistance();
    QTest::mousePress(view, Qt::LeftButton, {}, At(1, 2));
    QTest::mouseMove(view, At(1, 2) + QPoint(distance / 2, 0));
    EXPECT_EQ(Log().Dragged(), nullptr);
    QTest::mouseMove(view, At(1, 2) + QPoint(distance + 1, 0));
    ASSERT_NE(Log().Dragged(), nullptr);
    EXPECT_EQ(Log().Dragged()->text().toStdString(), selected);
    EXPECT_EQ(Log().Dragged()->formats(), QStringList{QStringLiteral("text/plain")});
    QTest::mouseRelease(view, Qt::LeftButton, {}, At(1, 2) + QPoint(distance + 1, 0));
    EXPECT_EQ(Log().SelText().toStdString(), selected);

    // Beside the text of a selected row a press starts a new selection.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(view->width() - 10, At(1, 0).y()));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 10, At(1, 0).y()));
    EXPECT_EQ(Log().SelText(), QString());
}

// The menu key (which Qt's window turns into a keyboard context menu event)
// and Shift+F10 open the menu at the caret, bringing it into view first.
TEST_F(Memo, TheMenuKeyOpensTheMenuAtTheCaret)
{
    Lines added;
    for (int i = 0; i < 200; ++i)
        added.push_back("line " + std::to_string(i));
    Add(added);
    const std::function<void()> openers[] = {
        [this] {
            QContextMenuEvent key(QContextMenuEvent::Keyboard, {}, {});
            QApplication::sendEvent(FWindow.windowHandle(), &key);
        },
        [this] { Keys({Qt::SHIFT | Qt::Key_F10}); },
    };
    for (const auto& open : openers) {
        Keys({Qt::CTRL | Qt::Key_End, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left});
        Log().verticalScrollBar()->setValue(0);
        open();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const QPoint caret = Log().viewport()->mapToGlobal(At(198, 6));
        EXPECT_LE(std::abs(menu->pos().x() - caret.x()), 2) << menu->pos().x() << " " << caret.x();
        EXPECT_LE(std::abs(menu->pos().y() - caret.y()), Log().fontMetrics().lineSpacing() / 2 + 1)
            << menu->pos().y() << " " << caret.y();
        menu->close();
    }
}

// The caret as wide as the style says: on an empty line it is all there is
// to see in its row.
TEST_F(Memo, TheCaretIsAsWideAsTheStyleSays)
{
    struct WideCaret : QProxyStyle {
        int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override
        {
            return Metric == PM_TextCursorWidth ? 3 : QProxyStyle::pixelMetric(Metric, Option, Widget);
        }
    };
    WideCaret style;
    struct Restore {
        TMemo& Memo;
        ~Restore() { Memo.setStyle(nullptr); }
    } restore{Log()};
    Log().setStyle(&style);
    Add({"", "text"});
    Keys({Qt::CTRL | Qt::Key_Home});
    ASSERT_TRUE(Log().hasFocus());
    const QImage shot = Log().viewport()->grab().toImage();
    const int y = At(0, 0).y();
    int dark = 0;
    for (int x = 0; x < shot.width(); ++x)
        dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_EQ(dark, 3);
}

TEST_F(Memo, TheKeyboardMovesTheCaretAndShiftSelects)
{
    Add({"alpha beta", "", "gamma", "delta epsilon"});
    const struct {
        const char* Name;
        std::vector<QKeyCombination> Keys;
        QPoint Caret;
        const char* Selected;
    } cases[] = {
        {"to the start", {Qt::CTRL | Qt::Key_Home}, {0, 0}, ""},
        {"a character", {Qt::CTRL | Qt::Key_Home, Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right}, {2, 0},
         "al"},
        {"a word", {Qt::CTRL | Qt::Key_Home, Qt::CTRL | Qt::SHIFT | Qt::Key_Right}, {6, 0}, "alpha "},
        {"past a line end",
         {Qt::CTRL | Qt::Key_Home, Qt::Key_End, Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right},
         {0, 2},
         "\n\n"},
        {"down keeps the column",
         {Qt::CTRL | Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down,
          Qt::SHIFT | Qt::Key_Down},
         {3, 3},
         "ma\ndel"},
        {"up from the start of a line",
         {Qt::CTRL | Qt::Key_End, Qt::SHIFT | Qt::Key_Home, Qt::SHIFT | Qt::Key_Up},
         {0, 2},
         "gamma\ndelta epsilon"},
        {"back to the end",
         {Qt::CTRL | Qt::Key_Home, Qt::SHIFT | Qt::CTRL | Qt::Key_End},
         {13, 3},
         "alpha beta\n\ngamma\ndelta epsilon"},
        {"left without shift ends the selection at its start", {Qt::CTRL | Qt::Key_A, Qt::Key_Left}, {0, 0}, ""},
        {"right without shift ends it at its end, ahead of the caret",
         {Qt::CTRL | Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::SHIFT | Qt::Key_Left,
          Qt::SHIFT | Qt::Key_Left, Qt::Key_Right},
         {3, 0},
         ""},
        {"down without shift drops it and moves from the caret",
         {Qt::CTRL | Qt::Key_Home, Qt::SHIFT | Qt::Key_Right, Qt::Key_Down},
         {0, 1},
         ""},
        {"select all", {Qt::Key_Home, Qt::CTRL | Qt::Key_A}, {13, 3}, "alpha beta\n\ngamma\ndelta epsilon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QKeyCombination key : c.Keys)
            QTest::keyClick(&Log(), key.key(), key.keyboardModifiers());
        EXPECT_EQ(Log().CaretPos(), c.Caret);
        EXPECT_EQ(Log().SelText().toStdString(), c.Selected);
    }
    // Other keys change nothing and go on to the window.
    QTest::keyClicks(&Log(), "typed");
    QTest::keyClick(&Log(), Qt::Key_Delete);
    EXPECT_EQ(ShownLines(Log()), (Lines{"alpha beta", "", "gamma", "delta epsilon"}));
}

TEST_F(Memo, PagesAndTheCaretKeepTheCaretInView)
{
    Lines added;
    for (int i = 0; i < 200; ++i)
        added.push_back("line " + std::to_string(i));
    Add(added);
    Keys({Qt::CTRL | Qt::Key_Home});
    EXPECT_EQ(Log().verticalScrollBar()->value(), 0);
    for (int page = 1; page <= 3; ++page)
        Keys({Qt::Key_PageDown});
    const int caretLine = Log().CaretPos().y();
    EXPECT_GT(caretLine, 20);
    EXPECT_TRUE(Log().viewport()->rect().contains(Log().LineRect(caretLine)));
    Keys({Qt::SHIFT | Qt::Key_PageUp});
    EXPECT_LT(Log().CaretPos().y(), caretLine);
    EXPECT_TRUE(Log().viewport()->rect().contains(Log().LineRect(Log().CaretPos().y())));
    EXPECT_FALSE(Log().SelText().isEmpty());
    Keys({Qt::CTRL | Qt::Key_End});
    EXPECT_EQ(Log().verticalScrollBar()->value(), Log().verticalScrollBar()->maximum());
}

TEST_F(Memo, TheContextMenuCopiesAndSelectsAll)
{
    Add({"one", "two"});
    const auto menuAt = [this](QPoint Point) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, Point, Log().viewport()->mapToGlobal(Point));
        QApplication::sendEvent(Log().viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr);
        return menu;
    };
    const auto action = [](QMenu* Menu, const char* Name) { return Menu->findChild<QAction*>(QLatin1String(Name)); };

    Keys({Qt::CTRL | Qt::Key_End});
    QMenu* menu = menuAt(At(0, 1));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(action(menu, "edit-copy"), nullptr);
    EXPECT_FALSE(action(menu, "edit-copy")->isEnabled()) << "nothing selected";
    EXPECT_EQ(action(menu, "edit-copy")->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("&Copy"));
    action(menu, "select-all")->trigger();
    menu->close();
    EXPECT_EQ(Log().SelText().toStdString(), "one\ntwo");

    QApplication::clipboard()->clear();
    menu = menuAt(At(1, 1));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(action(menu, "edit-copy")->isEnabled());
    action(menu, "edit-copy")->trigger();
    menu->close();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "one\ntwo");
}

TEST_F(Memo, TheWheelAndADragBeyondTheViewScroll)
{
    Lines added;
    for (int i = 0; i < 100; ++i)
        added.push_back("line " + std::to_string(i));
    Add(added);
    QScrollBar& bar = *Log().verticalScrollBar();
    bar.setValue(0);

    // A notch scrolls by rows, the margin still above the first.
    Wheel(-1);
    EXPECT_EQ(bar.value(), QApplication::wheelScrollLines() * RowHeight());
    EXPECT_EQ(Log().LineRect(QApplication::wheelScrollLines()).top(), TMemo::Margin());

    bar.setValue(0);
    const QPoint inside = At(2, 1);
    QTest::mousePress(Log().viewport(), Qt::LeftButton, {}, At(0, 0));
    const QPoint below(inside.x(), Log().viewport()->height() + 20);
    QTest::mouseMove(Log().viewport(), below);
    QMouseEvent drag(QEvent::MouseMove, below, Log().viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(Log().viewport(), &drag);
    EXPECT_TRUE(QTest::qWaitFor([this] { return FirstWholeLine() >= 2; }));
    QTest::mouseRelease(Log().viewport(), Qt::LeftButton, {}, below);
    const int caretLine = Log().CaretPos().y();
    EXPECT_GT(caretLine, FirstWholeLine());
    EXPECT_TRUE(Log().SelText().startsWith(QStringLiteral("line 0\nline 1\n")));
    EXPECT_EQ(Log().SelText().count(QLatin1Char('\n')), caretLine);
}

// A line of thirty rows in a view of five: its last row is shown after the
// append, and the wheel, the arrows and the page keys reach every row.
TEST_F(Memo, EveryRowOfALineTallerThanTheViewCanBeReached)
{
    constexpr int Rows = 30;
    ResizeViewport({Log().viewport()->width(), 5 * RowHeight() + 2 * TMemo::Margin()});
    const int fit = FittingColumns();
    const int view = Log().viewport()->height();
    Add({"before", std::string(static_cast<std::size_t>(Rows * fit), 'w')});
    QScrollBar& bar = *Log().verticalScrollBar();
    ASSERT_EQ(Log().LineRect(1).height(), Rows * RowHeight());
    EXPECT_EQ(Log().LineRect(1).bottom() + 1, view - TMemo::Margin()) << "the last row at the bottom";
    EXPECT_EQ(bar.value(), bar.maximum());

    // Each notch moves the text by at most three rows, so that no row is
    // passed unseen, up to the first line and down to the last row again.
    for (const int notch : {1, -1}) {
        SCOPED_TRACE(notch > 0 ? "up" : "down");
        for (int steps = 0; steps < 2 * Rows && bar.value() != (notch > 0 ? 0 : bar.maximum()); ++steps) {
            const int before = Log().LineRect(1).top();
            Wheel(notch);
            const int moved = (Log().LineRect(1).top() - before) * notch;
            EXPECT_GT(moved, 0);
            EXPECT_LE(moved, 3 * RowHeight());
        }
        if (notch > 0)
            EXPECT_EQ(Log().LineRect(0).top(), TMemo::Margin());
        else
            EXPECT_EQ(Log().LineRect(1).bottom() + 1, view - TMemo::Margin());
    }

    // The caret's row, found by its column in the rows of equal width.
    const auto caretRowShown = [&] {
        const QPoint caret = Log().CaretPos();
        const int row = caret.y() == 0 ? 0 : std::min(caret.x() / fit, Rows - 1);
        const int top = Log().LineRect(caret.y()).top() + row * RowHeight();
        return top >= 0 && top + RowHeight() <= view;
    };
    const struct {
        const char* Name;
        Qt::Key Down;
        Qt::Key Up;
    } moves[] = {{"arrows", Qt::Key_Down, Qt::Key_Up}, {"pages", Qt::Key_PageDown, Qt::Key_PageUp}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.Name);
        Keys({Qt::CTRL | Qt::Key_Home});
        for (int steps = 0; steps < 2 * Rows && Log().CaretPos().x() < (Rows - 1) * fit; ++steps) {
            Keys({m.Down});
            EXPECT_TRUE(caretRowShown()) << Log().CaretPos().x();
        }
        EXPECT_EQ(Log().CaretPos(), QPoint((Rows - 1) * fit, 1)) << "the last row";
        EXPECT_EQ(Log().LineRect(1).bottom() + 1, view - TMemo::Margin());
        for (int steps = 0; steps < 2 * Rows && Log().CaretPos().y() > 0; ++steps) {
            Keys({m.Up});
            EXPECT_TRUE(caretRowShown()) << Log().CaretPos().x();
        }
        EXPECT_EQ(Log().LineRect(0).top(), TMemo::Margin());
    }
}

// Lines whose rows the view can only guess before it lays them out (word
// wrap, tabs): the scroll bar, moved half a page at a time, shows them in
// order with no line passed, and its end is the last row.
TEST_F(Memo, TheScrollBarRunsThroughEveryLineInOrder)
{
    std::string words;
    while (static_cast<int>(words.size()) < 2 * FittingColumns())
        words += "wrapping words ";
    Lines added;
    for (int i = 0; i < 300; ++i)
        added.push_back(i % 7 == 0 ? words : i % 5 == 0 ? std::string(20, '\t') + "tabs" : "line " + std::to_string(i));
    Add(added);
    QScrollBar& bar = *Log().verticalScrollBar();
    const auto shown = [this] {
        std::vector<int> lines;
        for (int line = 0; line < Log().Lines().Count(); ++line)
            if (!Log().LineRect(line).isEmpty())
                lines.push_back(line);
        return lines;
    };
    bar.setValue(0);
    std::vector<int> before = shown();
    ASSERT_EQ(before.front(), 0);
    for (int steps = 0; steps < 1000 && bar.value() < bar.maximum(); ++steps) {
        bar.setValue(bar.value() + bar.pageStep() / 2);
        const std::vector<int> now = shown();
        ASSERT_FALSE(now.empty());
        EXPECT_GE(now.front(), before.front());
        EXPECT_LE(now.front(), before.back()) << "no line passed unseen";
        EXPECT_EQ(now.back() - now.front() + 1, static_cast<int>(now.size()));
        before = now;
    }
    EXPECT_EQ(before.back(), 299);
    EXPECT_EQ(Log().LineRect(299).bottom() + 1, Log().viewport()->height() - TMemo::Margin());
}

// Lines above the view wrap anew at another width; what the view shows
// first stays where it was.
TEST_F(Memo, AResizeKeepsTheTopRowInPlace)
{
    const std::size_t wide = static_cast<std::size_t>(FittingColumns()) * 5 / 2;
    Lines added(40, std::string(wide, 'a'));
    for (int i = 0; i < 40; ++i)
        added.push_back("line " + std::to_string(i));
    Add(added);
    QScrollBar& bar = *Log().verticalScrollBar();
    bar.setValue(bar.maximum() - 5 * RowHeight());
    const int top = FirstWholeLine();
    ASSERT_GE(top, 40);
    const int at = Log().LineRect(top).top();

    const QSize size = Log().viewport()->size();
    for (const QSize other : {QSize(size.width() * 3 / 4, size.height()), size, size + QSize(0, RowHeight())}) {
        SCOPED_TRACE(other.width());
        ResizeViewport(other);
        EXPECT_EQ(Log().LineRect(top).top(), at);
    }
}

} // namespace
