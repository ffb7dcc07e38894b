#include "MemoAccessible.h"

#include <QAccessible>
#include <algorithm>
#include <climits>
#include <memory>

namespace {

// A burst of appended lines is told as one insert event. Qt's AT-SPI bridge
// puts an event's whole text into one D-Bus signal (object:text-changed:insert,
// whose length is that text's), and a reader speaks what it carries, so a
// burst of a million lines would send megabytes at once and stall the window
// and the reader. An event carries at most this many characters instead: the
// burst's last whole lines, at their true offset, which hold what a reader
// wants to hear at the end of a command (the summary, the new file's name);
// the caret event that follows tells the text's new end, and all of it stays
// readable through the text interface. A Clear tells of as much.
constexpr std::int64_t CarriedLength = 8192;

// How far the search for a word goes over lines without one.
constexpr std::size_t NearbyLines = 64;

int ClampedInt(std::int64_t Value) { return static_cast<int>(std::clamp<std::int64_t>(Value, 0, INT_MAX)); }

bool IsAscii(std::string_view Bytes)
{
    return std::all_of(Bytes.begin(), Bytes.end(), [](char Byte) { return static_cast<unsigned char>(Byte) < 0x80; });
}

bool HasWord(const TMemo& Memo, std::size_t Line)
{
    const QString shown = Memo.ShownLine(static_cast<int>(Line));
    return std::any_of(shown.begin(), shown.end(), [](QChar Char) { return Char.isLetterOrNumber(); });
}

QAccessibleInterface* MemoFactory(const QString& Key, QObject* Object)
{
    if (Key == QLatin1String(TMemo::staticMetaObject.className()))
        if (auto* memo = qobject_cast<TMemo*>(Object))
            return new TMemoAccessible(memo);
    return nullptr;
}

} // namespace

// ---- TStringText -------------------------------------------------------------

void TStringText::selection(int, int* StartOffset, int* EndOffset) const { *StartOffset = *EndOffset = 0; }

QString TStringText::text(int StartOffset, int EndOffset) const
{
    return FText.mid(StartOffset, EndOffset - StartOffset);
}

int TStringText::characterCount() const { return static_cast<int>(FText.size()); }

// ---- TMemoTextMap ------------------------------------------------------------

void TMemoTextMap::Extend(const TMemo& Memo)
{
    const TMemoLines& lines = Memo.Lines();
    for (std::size_t line = FStarts.size(); line < lines.Size(); ++line) {
        const std::int64_t start = line == 0 ? 0 : FLength + 1;
        const std::string_view bytes = lines.Line(line);
        std::int64_t length = static_cast<std::int64_t>(bytes.size());
        if (!IsAscii(bytes) || FHead.size() < CarriedLength) {
            const QString shown = Memo.ShownLine(static_cast<int>(line));
            length = shown.size();
            if (FHead.size() < CarriedLength) {
                if (line > 0)
                    FHead += QLatin1Char('\n');
                FHead += shown;
                FHead.truncate(CarriedLength);
            }
        }
        FStarts.push_back(start);
        FLength = start + length;
    }
}

std::size_t TMemoTextMap::LineAt(std::int64_t Offset) const noexcept
{
    const auto after = std::upper_bound(FStarts.begin(), FStarts.end(), Offset);
    return after == FStarts.begin() ? 0 : static_cast<std::size_t>(after - FStarts.begin() - 1);
}

// ---- TMemoAccessible ---------------------------------------------------------

TMemoAccessible::TMemoAccessible(TMemo* Memo) : QAccessibleWidget(Memo, QAccessible::EditableText) {}

void TMemoAccessible::Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&MemoFactory);
        return true;
    }();
    (void)installed;
}

TMemo& TMemoAccessible::Memo() const { return *static_cast<TMemo*>(widget()); }

// The map of Memo's text, built the first time a reader needs an offset.
const TMemoTextMap& TMemoAccessible::Map(TMemo& Memo)
{
    if (!Memo.FTextMap)
        Memo.FTextMap = std::make_unique<TMemoTextMap>();
    Memo.FTextMap->Extend(Memo);
    return *Memo.FTextMap;
}

int TMemoAccessible::OffsetOf(TMemo& Memo, TTextPos At)
{
    const TMemoTextMap& map = Map(Memo);
    return At.Line < map.LineCount() ? ClampedInt(map.LineStart(At.Line) + At.Column) : 0;
}

TTextPos TMemoAccessible::PosOf(int Offset) const
{
    const TMemoTextMap& map = Map();
    if (map.LineCount() == 0)
        return {};
    const std::int64_t at = std::clamp<std::int64_t>(Offset, 0, map.Length());
    const std::size_t line = map.LineAt(at);
    return {line, static_cast<int>(std::min(at, map.LineEnd(line)) - map.LineStart(line))};
}

void TMemoAccessible::LinesShown(TMemo& Memo, std::size_t FirstLine)
{
    if (!QAccessible::isActive())
        return;
    const TMemoTextMap& map = Map(Memo);
    const std::size_t count = map.LineCount();
    if (FirstLine >= count)
        return;
    const std::int64_t end = map.Length();
    std::size_t from = count - 1;
    while (from > FirstLine && end - map.LineStart(from - 1) + 1 <= CarriedLength)
        --from;
    const std::int64_t start = std::max(map.LineStart(from) - (from > 0 ? 1 : 0), end - CarriedLength);
    QAccessibleTextInsertEvent event(&Memo, ClampedInt(start), Text(Memo, start, end));
    QAccessible::updateAccessibility(&event);
}

void TMemoAccessible::LinesCleared(TMemo& Memo)
{
    const std::unique_ptr<TMemoTextMap> map = std::move(Memo.FTextMap);
    Memo.FFirstAdded = 0;
    if (!map || map->LineCount() == 0 || !QAccessible::isActive())
        return;
    QAccessibleTextRemoveEvent event(&Memo, 0, map->Head());
    QAccessible::updateAccessibility(&event);
}

void TMemoAccessible::SelectionChanged(TMemo& Memo, TTextPos OldAnchor, TTextPos OldCaret)
{
    if (!QAccessible::isActive())
        return;
    const TTextPos caret = Memo.FCaret;
    const auto [from, to] = std::minmax(Memo.FAnchor, caret);
    const auto [oldFrom, oldTo] = std::minmax(OldAnchor, OldCaret);
    if (caret != OldCaret) {
        QAccessibleTextCursorEvent event(&Memo, OffsetOf(Memo, caret));
        QAccessible::updateAccessibility(&event);
    }
    if ((from != to || oldFrom != oldTo) && (from != oldFrom || to != oldTo)) {
        QAccessibleTextSelectionEvent event(&Memo, OffsetOf(Memo, from), OffsetOf(Memo, to));
        event.setCursorPosition(OffsetOf(Memo, caret));
        QAccessible::updateAccessibility(&event);
    }
}

QAccessible::State TMemoAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* TMemoAccessible::interface_cast(QAccessible::InterfaceType Type)
{
    if (Type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
}

void TMemoAccessible::selection(int SelectionIndex, int* StartOffset, int* EndOffset) const
{
    *StartOffset = *EndOffset = 0;
    TMemo& memo = Memo();
    if (SelectionIndex != 0 || !memo.HasSelection())
        return;
    const auto [from, to] = std::minmax(memo.FAnchor, memo.FCaret);
    *StartOffset = OffsetOf(memo, from);
    *EndOffset = OffsetOf(memo, to);
}

int TMemoAccessible::selectionCount() const { return Memo().HasSelection() ? 1 : 0; }

void TMemoAccessible::addSelection(int StartOffset, int EndOffset) { setSelection(0, StartOffset, EndOffset); }

void TMemoAccessible::removeSelection(int SelectionIndex)
{
    if (SelectionIndex == 0)
        Memo().SelectAndShow(Memo().FCaret, Memo().FCaret);
}

void TMemoAccessible::setSelection(int SelectionIndex, int StartOffset, int EndOffset)
{
    if (SelectionIndex == 0)
        Memo().SelectAndShow(PosOf(StartOffset), PosOf(EndOffset));
}

int TMemoAccessible::cursorPosition() const { return OffsetOf(Memo(), Memo().FCaret); }

void TMemoAccessible::setCursorPosition(int Position) { Memo().SelectAndShow(PosOf(Position), PosOf(Position)); }

int TMemoAccessible::characterCount() const { return ClampedInt(Map().Length()); }

QString TMemoAccessible::text(int StartOffset, int EndOffset) const { return Text(Memo(), StartOffset, EndOffset); }

// The text from From up to To, from the lines they span only.
QString TMemoAccessible::Text(TMemo& Memo, std::int64_t From, std::int64_t To)
{
    const TMemoTextMap& map = Map(Memo);
    From = std::max<std::int64_t>(From, 0);
    To = std::min(To, map.Length());
    QString text;
    if (From >= To)
        return text;
    const std::size_t last = map.LineAt(To - 1);
    for (std::size_t line = map.LineAt(From); line <= last; ++line) {
        const std::int64_t start = map.LineStart(line);
        const std::int64_t end = map.LineEnd(line);
        const std::int64_t first = std::max(From, start);
        const std::int64_t stop = std::min(To, end);
        if (stop > first)
            text += QStringView(Memo.ShownLine(static_cast<int>(line))).mid(first - start, stop - first);
        if (end < To)
            text += QLatin1Char('\n');
    }
    return text;
}

// -1 stands for the text's end and -2 for the caret, as IAccessible2 has it.
int TMemoAccessible::ResolvedOffset(int Offset) const
{
    if (Offset == -2)
        return cursorPosition();
    if (Offset == -1)
        return characterCount();
    return Offset;
}

// The line at Offset, or the one before or after it, with its "\n", as Qt's
// plain text interfaces count a line.
QString TMemoAccessible::LineSpan(TSide Side, int Offset, int* StartOffset, int* EndOffset) const
{
    *StartOffset = *EndOffset = -1;
    const TMemoTextMap& map = Map();
    const int offset = ResolvedOffset(Offset);
    if (offset < 0 || offset > map.Length() || map.LineCount() == 0)
        return {};
    std::size_t line = map.LineAt(offset);
    if (Side == TSide::Before) {
        if (line == 0)
            return {};
        --line;
    } else if (Side == TSide::After) {
        if (line + 1 >= map.LineCount())
            return {};
        ++line;
    }
    const std::int64_t end = line + 1 < map.LineCount() ? map.LineStart(line + 1) : map.Length();
    *StartOffset = ClampedInt(map.LineStart(line));
    *EndOffset = ClampedInt(end);
    return Text(Memo(), map.LineStart(line), end);
}

// A character or a word: Qt's rules over the line at Offset and the lines
// around it up to the nearest ones with a word.
QString TMemoAccessible::NearbySpan(TSide Side, int Offset, QAccessible::TextBoundaryType Boundary,
                                    int* StartOffset, int* EndOffset) const
{
    *StartOffset = *EndOffset = -1;
    const TMemoTextMap& map = Map();
    const int offset = ResolvedOffset(Offset);
    if (offset < 0 || offset > map.Length() || map.LineCount() == 0)
        return {};
    const std::size_t line = map.LineAt(offset);
    TMemo& memo = Memo();
    std::size_t first = line;
    while (first > 0 && (first == line || !HasWord(memo, first)) && line - first < NearbyLines)
        --first;
    std::size_t last = line;
    while (last + 1 < map.LineCount() && (last == line || !HasWord(memo, last)) && last - line < NearbyLines)
        ++last;
    const std::int64_t base = map.LineStart(first);
    const std::int64_t end = last + 1 < map.LineCount() ? map.LineStart(last + 1) : map.Length();
    const TStringText nearby(Text(memo, base, end));
    int at = static_cast<int>(offset - base);
    // Qt's word search never returns from the very end of a text that ends
    // in a word; the word there is the one before the end, as Qt finds it
    // where the text ends otherwise.
    if (Side == TSide::At && Boundary == QAccessible::WordBoundary && at > 0 && at == nearby.characterCount())
        --at;
    QString span;
    if (Side == TSide::Before)
        span = nearby.textBeforeOffset(at, Boundary, StartOffset, EndOffset);
    else if (Side == TSide::At)
        span = nearby.textAtOffset(at, Boundary, StartOffset, EndOffset);
    else
        span = nearby.textAfterOffset(at, Boundary, StartOffset, EndOffset);
    if (*StartOffset >= 0) {
        *StartOffset = ClampedInt(*StartOffset + base);
        *EndOffset = ClampedInt(*EndOffset + base);
    }
    return span;
}

// Characters and words by Qt's rules over the lines around Offset, lines
// by the stored lines; no boundary is the whole text.
QString TMemoAccessible::Span(TSide Side, int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                              int* EndOffset) const
{
    if (Boundary == QAccessible::CharBoundary || Boundary == QAccessible::WordBoundary)
        return NearbySpan(Side, Offset, Boundary, StartOffset, EndOffset);
    if (Boundary != QAccessible::NoBoundary)
        return LineSpan(Side, Offset, StartOffset, EndOffset);
    if (Side != TSide::At) {
        *StartOffset = *EndOffset = -1;
        return {};
    }
    *StartOffset = 0;
    *EndOffset = characterCount();
    return text(*StartOffset, *EndOffset);
}

QString TMemoAccessible::textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                          int* EndOffset) const
{
    return Span(TSide::Before, Offset, Boundary, StartOffset, EndOffset);
}

QString TMemoAccessible::textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                         int* EndOffset) const
{
    return Span(TSide::After, Offset, Boundary, StartOffset, EndOffset);
}

QString TMemoAccessible::textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                      int* EndOffset) const
{
    return Span(TSide::At, Offset, Boundary, StartOffset, EndOffset);
}

QRect TMemoAccessible::characterRect(int Offset) const
{
    if (Map().LineCount() == 0)
        return {};
    const QRect box = Memo().CharacterRect(PosOf(Offset));
    return box.isEmpty() ? box : box.translated(Memo().viewport()->mapToGlobal(QPoint(0, 0)));
}

int TMemoAccessible::offsetAtPoint(const QPoint& Point) const
{
    TMemo& memo = Memo();
    const QPoint at = memo.viewport()->mapFromGlobal(Point);
    if (!memo.viewport()->rect().contains(at) || memo.LineCount() == 0)
        return -1;
    // The caret's place nearest to the point, moved onto the character under it.
    TTextPos found = memo.PosAt(at);
    if (found.Column > 0 && at.x() < memo.CharacterRect(found).left())
        --found.Column;
    return OffsetOf(memo, found);
}

void TMemoAccessible::scrollToSubstring(int StartIndex, int)
{
    if (Map().LineCount() > 0)
        Memo().ShowLine(PosOf(StartIndex).Line);
}

QString TMemoAccessible::attributes(int, int* StartOffset, int* EndOffset) const
{
    *StartOffset = 0;
    *EndOffset = characterCount();
    return {};
}
