// The log control on its own: its lines, wrapping, selection with the mouse
// and the keyboard, copy, the context menu and scrolling.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "StdCtrls.h"

namespace {

using guitest::ShownLines;
using Lines = std::vector<std::string>;

// A memo filling a small window, in the log's font, with the focus.
class Memo : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&FWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        FMemo = new TMemo(&FWindow);
        layout->addWidget(FMemo);
        FMemo->setFont(OwnFont(QStringLiteral("Courier New"), 12));
        FWindow.resize(400, 200);
        FWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FWindow));
        FMemo->setFocus();
    }

    TMemo& Log() const { return *FMemo; }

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
        return {4 + qRound(Column * Advance()) + 1, line.top() + FMemo->fontMetrics().lineSpacing() / 2};
    }

    void Keys(std::initializer_list<QKeyCombination> Keys) const
    {
        for (const QKeyCombination key : Keys)
            QTest::keyClick(FMemo, key.key(), key.keyboardModifiers());
    }

    // How many characters of Text fit the width of one row.
    int FittingColumns() const { return static_cast<int>((FMemo->viewport()->width() - 8) / Advance()); }

    QWidget FWindow;
    TMemo* FMemo = nullptr;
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
    EXPECT_EQ(Log().LineRect(0).top(), 4) << "the first line below the top margin";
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
        EXPECT_LE(line.height(), c.Rows * Log().fontMetrics().lineSpacing() + 1);
        EXPECT_GE(line.height(), c.Rows * Log().fontMetrics().lineSpacing() - 1);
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
        {"a move without shift drops the selection", {Qt::CTRL | Qt::Key_A, Qt::Key_Left}, {12, 3}, ""},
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

    const QPoint inside = At(2, 1);
    QWheelEvent wheel(inside, Log().viewport()->mapToGlobal(inside), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(Log().viewport(), &wheel);
    EXPECT_EQ(bar.value(), QApplication::wheelScrollLines());

    bar.setValue(0);
    QTest::mousePress(Log().viewport(), Qt::LeftButton, {}, At(0, 0));
    const QPoint below(inside.x(), Log().viewport()->height() + 20);
    QTest::mouseMove(Log().viewport(), below);
    QMouseEvent drag(QEvent::MouseMove, below, Log().viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(Log().viewport(), &drag);
    QTest::qWait(450);
    QTest::mouseRelease(Log().viewport(), Qt::LeftButton, {}, below);
    EXPECT_GE(bar.value(), 2);
    const int caretLine = Log().CaretPos().y();
    EXPECT_GT(caretLine, bar.value());
    EXPECT_TRUE(Log().SelText().startsWith(QStringLiteral("line 0\nline 1\n")));
    EXPECT_EQ(Log().SelText().count(QLatin1Char('\n')), caretLine);
}

} // namespace
