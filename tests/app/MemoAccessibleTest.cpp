// The log control as a screen reader sees it through QAccessible: its role
// and states, its text by offset, the caret and the selection, and the
// events that tell of appended lines, a Clear and caret moves.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "Memo.h"
#include "MemoAccessible.h"

namespace {

using Lines = std::vector<std::string>;

// What a reader is told, as the bridge passes it on.
struct Told {
    QAccessible::Event Type;
    int Position = -1; // the change's place, or the caret
    QString Text;      // inserted or removed
    int Start = -1;    // the selection
    int End = -1;

    friend bool operator==(const Told&, const Told&) = default;
    friend std::ostream& operator<<(std::ostream& Out, const Told& Event)
    {
        return Out << "{" << Event.Type << " at " << Event.Position << " \"" << Event.Text.left(60).toStdString()
                   << "\" (" << Event.Text.size() << ") sel " << Event.Start << ".." << Event.End << "}";
    }
};

Told Inserted(int Position, const QString& Text) { return {QAccessible::TextInserted, Position, Text, -1, -1}; }
Told CaretAt(int Position) { return {QAccessible::TextCaretMoved, Position, {}, -1, -1}; }
Told Selected(int Start, int End, int Caret) { return {QAccessible::TextSelectionChanged, Caret, {}, Start, End}; }
int Size(const QString& Text) { return static_cast<int>(Text.size()); }

// A focused memo in a small window, and every event about it recorded
// while accessibility is active.
class MemoAccessible : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&FWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        FMemo = new TMemo(&FWindow);
        layout->addWidget(FMemo);
        FWindow.resize(400, 200);
        FWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FWindow));
        FMemo->setFocus();
        Recorder = this;
        FOldHandler = QAccessible::installUpdateHandler(&Record);
    }

    void TearDown() override
    {
        QAccessible::installUpdateHandler(FOldHandler);
        Recorder = nullptr;
    }

    static void Record(QAccessibleEvent* Event)
    {
        if (Recorder == nullptr || Event->object() != Recorder->FMemo)
            return;
        Told told{Event->type(), -1, {}, -1, -1};
        switch (Event->type()) {
        case QAccessible::TextInserted: {
            const auto* insert = static_cast<QAccessibleTextInsertEvent*>(Event);
            told.Position = insert->changePosition();
            told.Text = insert->textInserted();
            break;
        }
        case QAccessible::TextRemoved: {
            const auto* remove = static_cast<QAccessibleTextRemoveEvent*>(Event);
            told.Position = remove->changePosition();
            told.Text = remove->textRemoved();
            break;
        }
        case QAccessible::TextCaretMoved:
            told.Position = static_cast<QAccessibleTextCursorEvent*>(Event)->cursorPosition();
            break;
        case QAccessible::TextSelectionChanged: {
            const auto* select = static_cast<QAccessibleTextSelectionEvent*>(Event);
            told = Selected(select->selectionStart(), select->selectionEnd(), select->cursorPosition());
            break;
        }
        default:
            return;
        }
        Recorder->FTold.push_back(told);
    }

    QAccessibleInterface& Accessible() const
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(FMemo);
        if (accessible == nullptr)
            throw std::runtime_error("the memo has no accessible interface");
        return *accessible;
    }

    QAccessibleTextInterface& Text() const
    {
        QAccessibleTextInterface* text = Accessible().textInterface();
        if (text == nullptr)
            throw std::runtime_error("the memo has no text interface");
        return *text;
    }

    // Adds the lines and lets control return, as after a command.
    void Add(const Lines& Added) const
    {
        for (const std::string& line : Added)
            FMemo->Lines().Add(line);
        QApplication::processEvents();
    }

    // The whole text as a reader should see it: the shown lines joined.
    QString Joined() const
    {
        QStringList shown;
        for (int line = 0; line < FMemo->Lines().Count(); ++line)
            shown << FMemo->ShownLine(line);
        return shown.join(QLatin1Char('\n'));
    }

    std::vector<Told> TakeTold() { return std::exchange(FTold, {}); }

    static inline MemoAccessible* Recorder = nullptr;
    QWidget FWindow;
    TMemo* FMemo = nullptr;
    QAccessible::UpdateHandler FOldHandler = nullptr;
    std::vector<Told> FTold;
};

// Lines with tabs, an empty line, lines without words, text outside ASCII
// (one character of two UTF-16 units) and bytes that are not UTF-8.
const Lines Log = {
    "Processing backup.zip",
    "Recovered OK:\tdocs/plain.txt",
    "",
    "   ",
    "Recovered OK:\tcaf\xC3\xA9 \xF0\x9F\x98\x80.txt",
    "Corrupted file:\t\x80\x8D name",
    "Recovered 2 out of 3 files.",
};

TEST_F(MemoAccessible, IsAReadOnlyMultiLineTextWithTheShownLinesJoined)
{
    Add(Log);
    QAccessibleInterface& accessible = Accessible();
    EXPECT_EQ(accessible.role(), QAccessible::EditableText);
    const QAccessible::State state = accessible.state();
    EXPECT_TRUE(state.readOnly);
    EXPECT_TRUE(state.multiLine);
    EXPECT_TRUE(state.selectableText);
    EXPECT_TRUE(state.focusable);
    EXPECT_TRUE(state.focused);
    EXPECT_FALSE(state.editable);

    const QString whole = Joined();
    ASSERT_TRUE(whole.contains(QChar(0x20AC)) && whole.contains(QChar::highSurrogate(0x1F600))) << "the fixture";
    QAccessibleTextInterface& text = Text();
    EXPECT_EQ(text.characterCount(), whole.size());
    EXPECT_EQ(text.text(0, text.characterCount()), whole);
    for (const auto& [from, to] : {std::pair{0, 10}, {15, 60}, {22, 23}, {45, 200}, {-5, 3}, {95, 1000}})
        EXPECT_EQ(text.text(from, to), whole.mid(std::max(from, 0), to - std::max(from, 0))) << from << ".." << to;

    FMemo->clearFocus();
    EXPECT_FALSE(accessible.state().focused);
}

// Every offset and every kind of span, before, at and after it, as Qt's own
// interface finds them over the whole text; a sentence and a paragraph are
// a line.
TEST_F(MemoAccessible, FindsCharactersWordsAndLinesByOffsetAsQtDoes)
{
    Add(Log);
    const QString whole = Joined();
    // Qt's own rules over the whole string: what the log's answers must equal.
    const TStringText expected(whole);
    QAccessibleTextInterface& text = Text();
    using Span = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
    const struct {
        const char* Name;
        Span Find;
    } sides[] = {{"before", &QAccessibleTextInterface::textBeforeOffset},
                 {"at", &QAccessibleTextInterface::textAtOffset},
                 {"after", &QAccessibleTextInterface::textAfterOffset}};
    const QAccessible::TextBoundaryType kinds[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                   QAccessible::LineBoundary, QAccessible::ParagraphBoundary};
    for (const auto& side : sides) {
        for (const QAccessible::TextBoundaryType kind : kinds) {
            for (int offset = 0; offset <= whole.size(); ++offset) {
                SCOPED_TRACE(::testing::Message() << side.Name << " kind " << kind << " offset " << offset);
                int start = 0, end = 0, wantStart = 0, wantEnd = 0;
                const QString found = (text.*side.Find)(offset, kind, &start, &end);
                const QString want = (expected.*side.Find)(offset, kind, &wantStart, &wantEnd);
                EXPECT_EQ(found, want);
                EXPECT_EQ(start, wantStart);
                EXPECT_EQ(end, wantEnd);
            }
        }
    }

    const int last = static_cast<int>(whole.lastIndexOf(QLatin1Char('\n'))) + 1;
    const QString lastLine = FMemo->ShownLine(FMemo->Lines().Count() - 1);
    for (const QAccessible::TextBoundaryType kind : {QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
        int start = 0, end = 0;
        EXPECT_EQ(text.textAtOffset(last + 3, kind, &start, &end), lastLine);
        EXPECT_EQ(start, last);
        EXPECT_EQ(end, whole.size());
        EXPECT_EQ(text.textAtOffset(-1, kind, &start, &end), lastLine) << "-1: the end";
        EXPECT_EQ(text.textBeforeOffset(last, kind, &start, &end), FMemo->ShownLine(5) + QLatin1Char('\n'));
    }
}

// A log ends on the new file's name, and a reader asks for the word at the
// caret, which sits at the end: the name's last word.
TEST_F(MemoAccessible, TheWordAtTheEndOfTheLogIsItsLastWord)
{
    Add({"Old zip file: \tbackup.zip", "New zip file: \tbackup_repaired.zip"});
    QAccessibleTextInterface& text = Text();
    const int count = text.characterCount();
    for (const int offset : {count, -1, -2}) {
        int start = 0, end = 0;
        EXPECT_EQ(text.textAtOffset(offset, QAccessible::WordBoundary, &start, &end), QStringLiteral("zip"))
            << offset;
        EXPECT_EQ(start, count - 3);
        EXPECT_EQ(end, count);
    }
}

// Events reach a handler only while the platform's accessibility is on: on
// X with an accessibility bus (the ctest run app-accessibility-events).
class MemoAccessibleEvents : public MemoAccessible {
protected:
    static inline int ActivationMs = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") ? 10000 : 0;

    void SetUp() override
    {
        MemoAccessible::SetUp();
        // The bridge turns itself on once the bus has answered.
        if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, ActivationMs))
            GTEST_SKIP() << "accessibility is off on this platform";
    }
};

// Caret moves and selections, through the text interface and the keyboard,
// each with the caret and the selection read back after it (no selection:
// -1) and what a reader is told.
struct CaretStep {
    const char* Name;
    std::function<void(QAccessibleTextInterface&, TMemo&)> Do;
    int Caret;
    int SelectionStart;
    int SelectionEnd;
    std::vector<Told> Tells;
};

std::vector<CaretStep> CaretSteps(const QString& Whole)
{
    const int line4 = static_cast<int>(Whole.indexOf(QStringLiteral("Recovered OK:\tcaf")));
    const int line3 = static_cast<int>(Whole.indexOf(QStringLiteral("   ")));
    using Text = QAccessibleTextInterface;
    return {
        {"caret set", [=](Text& text, TMemo&) { text.setCursorPosition(line4 + 3); }, line4 + 3, -1, -1,
         {CaretAt(line4 + 3)}},
        {"selection set", [=](Text& text, TMemo&) { text.setSelection(0, 5, line4 + 9); }, line4 + 9, 5, line4 + 9,
         {CaretAt(line4 + 9), Selected(5, line4 + 9, line4 + 9)}},
        {"Shift+Up", [](Text&, TMemo& memo) { QTest::keyClick(&memo, Qt::Key_Up, Qt::ShiftModifier); }, line3 + 3, 5,
         line3 + 3, {CaretAt(line3 + 3), Selected(5, line3 + 3, line3 + 3)}},
        {"select all", [](Text&, TMemo& memo) { memo.SelectAll(); }, Size(Whole), 0, Size(Whole),
         {CaretAt(Size(Whole)), Selected(0, Size(Whole), Size(Whole))}},
        {"selection removed", [](Text& text, TMemo&) { text.removeSelection(0); }, Size(Whole), -1, -1,
         {Selected(Size(Whole), Size(Whole), Size(Whole))}},
        {"selection added backwards", [](Text& text, TMemo&) { text.addSelection(12, 2); }, 2, 2, 12,
         {CaretAt(2), Selected(2, 12, 2)}},
        {"caret beyond the end", [](Text& text, TMemo&) { text.setCursorPosition(1 << 20); }, Size(Whole), -1, -1,
         {CaretAt(Size(Whole)), Selected(Size(Whole), Size(Whole), Size(Whole))}},
    };
}

TEST_F(MemoAccessible, ReadsAndSetsTheCaretAndTheSelection)
{
    Add(Log);
    const QString whole = Joined();
    QAccessibleTextInterface& text = Text();
    EXPECT_EQ(text.cursorPosition(), whole.size()) << "after an append the caret is at the end";
    EXPECT_EQ(text.selectionCount(), 0);
    for (const CaretStep& step : CaretSteps(whole)) {
        SCOPED_TRACE(step.Name);
        step.Do(text, *FMemo);
        EXPECT_EQ(text.cursorPosition(), step.Caret);
        int start = -1, end = -1;
        text.selection(0, &start, &end);
        if (step.SelectionStart < 0) {
            EXPECT_EQ(text.selectionCount(), 0);
            EXPECT_EQ(FMemo->SelText(), QString());
        } else {
            EXPECT_EQ(text.selectionCount(), 1);
            EXPECT_EQ(std::pair(start, end), std::pair(step.SelectionStart, step.SelectionEnd));
            EXPECT_EQ(FMemo->SelText(), whole.mid(start, end - start));
        }
    }
}

TEST_F(MemoAccessibleEvents, TellsOfEachCaretMoveAndSelection)
{
    Add(Log);
    TakeTold();
    for (const CaretStep& step : CaretSteps(Joined())) {
        SCOPED_TRACE(step.Name);
        step.Do(Text(), *FMemo);
        EXPECT_EQ(TakeTold(), step.Tells);
    }
}

// Each burst of appended lines is told once, whatever its size; a burst too
// big for one message is told by its last lines at their place.
TEST_F(MemoAccessibleEvents, TellsOfEachBurstOnceAndOfAClear)
{
    Add({"Processing a.zip", "Recovered OK:\tx.txt"});
    QString whole = Joined();
    EXPECT_EQ(TakeTold(), (std::vector{Inserted(0, whole), CaretAt(Size(whole))}));

    Add({"Recovered 1 out of 1 files.", "", "New zip file:\ta_repaired.zip"});
    const int before = static_cast<int>(whole.size());
    whole = Joined();
    EXPECT_EQ(TakeTold(), (std::vector{Inserted(before, whole.mid(before)), CaretAt(Size(whole))}));

    Lines many;
    for (int entry = 0; entry < 100000; ++entry)
        many.push_back("Recovered OK:\tfolder/file" + std::to_string(entry) + ".txt");
    many.push_back("Recovered 100000 out of 100000 files.");
    Add(many);
    const QString old = whole;
    whole = Joined();
    const std::vector<Told> told = TakeTold();
    ASSERT_EQ(told.size(), 2u);
    const Told& burst = told[0];
    EXPECT_EQ(burst.Type, QAccessible::TextInserted);
    EXPECT_GT(burst.Text.size(), 1000) << "a screenful and more";
    EXPECT_LE(burst.Text.size(), 16384) << "not megabytes";
    EXPECT_TRUE(burst.Text.startsWith(QLatin1Char('\n'))) << "whole lines";
    EXPECT_EQ(burst.Position + burst.Text.size(), whole.size());
    EXPECT_EQ(whole.mid(burst.Position), burst.Text);
    EXPECT_EQ(told[1], CaretAt(Size(whole)));

    FMemo->Lines().Add("Processing b.zip"); // cleared before it was shown
    FMemo->Clear();
    const std::vector<Told> cleared = TakeTold();
    ASSERT_EQ(cleared.size(), 2u);
    EXPECT_EQ(cleared[0].Type, QAccessible::TextRemoved);
    EXPECT_EQ(cleared[0].Position, 0);
    EXPECT_TRUE(whole.startsWith(cleared[0].Text) && cleared[0].Text.startsWith(old)) << "the text's start";
    EXPECT_EQ(cleared[1], CaretAt(0));
    EXPECT_EQ(Text().characterCount(), 0);

    Add({"Help"});
    EXPECT_EQ(TakeTold(), (std::vector{Inserted(0, QStringLiteral("Help")), CaretAt(4)}));
}

// Boxes in screen coordinates: inside the view for a line on screen, and
// the offset found again at the box; outside it for a line scrolled away.
TEST_F(MemoAccessible, LocatesCharactersOnTheScreen)
{
    Lines many;
    for (int line = 0; line < 60; ++line)
        many.push_back("line " + std::to_string(line));
    Add(many);
    const QString whole = Joined();
    QAccessibleTextInterface& text = Text();
    const QRect view(FMemo->viewport()->mapToGlobal(QPoint(0, 0)), FMemo->viewport()->size());

    const int shown = static_cast<int>(whole.indexOf(QStringLiteral("line 59"))) + 2;
    const QRect box = text.characterRect(shown);
    EXPECT_TRUE(view.contains(box)) << "the last line is in view";
    for (const int x : {box.left() + 1, box.left() + box.width() / 2, box.right() - 1})
        EXPECT_EQ(text.offsetAtPoint({x, box.center().y()}), shown) << "x " << x - box.left() << " in the box";
    EXPECT_EQ(text.offsetAtPoint(view.topLeft() - QPoint(5, 5)), -1);

    const QRect above = text.characterRect(2);
    EXPECT_FALSE(above.isEmpty());
    EXPECT_LE(above.bottom(), view.top()) << "line 0 lies above the view";

    text.scrollToSubstring(2, 4);
    EXPECT_TRUE(view.contains(text.characterRect(2)));
    const QRect below = text.characterRect(shown);
    EXPECT_GE(below.top(), view.bottom()) << "line 59 now lies below the view";
}

} // namespace
