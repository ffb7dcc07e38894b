#include "Memo.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "DevicePixels.h"
#include "LineHeights.h"
#include "MemoAccessible.h"
#include "SelectionData.h"

namespace {

// Layouts kept for the lines on screen before the cache starts over.
constexpr std::size_t KeptLayouts = 512;
// The milliseconds a drag stays beyond the view before it scrolls it.
constexpr int AutoScrollDelay = 100;

const QEvent::Type ShowAddedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// How far outside Area Point lies, the larger of the two directions;
// negative inside.
int DistanceOutside(QPoint Point, const QRect& Area)
{
    const int dy = std::max(Point.y() - Area.top(), Area.bottom() - Point.y()) - Area.height();
    const int dx = std::max(Point.x() - Area.left(), Area.right() - Point.x()) - Area.width();
    return std::max(dx, dy);
}

// The milliseconds between steps of a drag held beyond the view: the
// further out, the faster, as in Qt's text edits.
int AutoScrollInterval(int Distance)
{
    const int distance = std::max(Distance, 7);
    return 4900 / (distance * distance);
}

} // namespace

// The layouts of the lines laid out since the last change of width or font.
// An entry stays valid until Trim, which only runs where none is in use.
struct TMemo::TLaidOut {
    TLaidOut(const QString& Text, const QFont& Font, const QPaintDevice* Device) : Layout(Text, Font, Device) {}
    QTextLayout Layout;
    std::uint32_t Height = 0;
};

class TMemo::TLayouts {
public:
    TLaidOut* Find(std::size_t Line) const
    {
        const auto found = FEntries.find(Line);
        return found == FEntries.end() ? nullptr : found->second.get();
    }
    TLaidOut& Add(std::size_t Line, std::unique_ptr<TLaidOut> Entry) { return *(FEntries[Line] = std::move(Entry)); }
    void Clear() noexcept { FEntries.clear(); }
    void Trim() noexcept
    {
        if (FEntries.size() > KeptLayouts)
            FEntries.clear();
    }

private:
    std::unordered_map<std::size_t, std::unique_ptr<TLaidOut>> FEntries;
};

TMemo::TMemo(QWidget* Parent)
    : QAbstractScrollArea(Parent), FLayouts(std::make_unique<TLayouts>()), FHeights(std::make_unique<TLineHeights>())
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DrawFrameInDevicePixels(*this);
    viewport()->setCursor(Qt::IBeamCursor);
    EstimateHeights();
    SyncScrollBar();
    TMemoAccessible::Install();
}

TMemo::~TMemo() { KeepLentSelections(); }

void TMemo::Clear() { FLines.Clear(); }

QString TMemo::ShownLine(int Index) const { return Shown(FLines.CheckedIndex(Index)); }

QString TMemo::Shown(std::size_t Line) const { return DisplayText(FLines.Line(Line)); }

int TMemo::ShownLength(std::size_t Line) const { return static_cast<int>(Shown(Line).size()); }

QString TMemo::SelText() const
{
    if (!HasSelection())
        return {};
    const auto [from, to] = std::minmax(FAnchor, FCaret);
    return TextBetween(from, to, [this](std::size_t Line) { return FLines.Line(Line); });
}

void TMemo::SelectAll()
{
    FCaretX = -1;
    FUnit = suCharacter;
    Select({}, EndPos());
}

void TMemo::CopyToClipboard() const
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelText());
}

std::unique_ptr<TSelectionData> TMemo::NewSelectionData()
{
    std::erase_if(FLent, [](const QPointer<TSelectionData>& Lent) { return Lent.isNull(); });
    const auto [from, to] = std::minmax(FAnchor, FCaret);
    auto selection = std::make_unique<TSelectionData>(FLines, from, to);
    FLent.emplace_back(selection.get());
    return selection;
}

// What was handed out keeps its text when the lines it reads go.
void TMemo::KeepLentSelections()
{
    for (const QPointer<TSelectionData>& lent : FLent)
        if (TSelectionData* kept = lent.data())
            kept->Keep();
    FLent.clear();
}

// Each new selection becomes the primary selection.
void TMemo::OfferSelection()
{
    if (!HasSelection())
        return;
    auto selection = NewSelectionData();
    FPrimary = selection.get();
    OfferPrimarySelection(std::move(selection));
}

void TMemo::OfferPrimarySelection(std::unique_ptr<QMimeData> Data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setMimeData(Data.release(), QClipboard::Selection);
}

void TMemo::DragOut(std::unique_ptr<QMimeData> Data)
{
    auto* drag = new QDrag(this); // Qt deletes it once the drag is over
    drag->setMimeData(Data.release());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

QPoint TMemo::CaretPos() const { return {FCaret.Column, static_cast<int>(FCaret.Line)}; }

QRect TMemo::LineRect(int Index) const
{
    const std::size_t line = FLines.CheckedIndex(Index);
    const qint64 top = ViewY(line);
    if (line < FTop.Line || top >= viewport()->height())
        return {};
    return {0, static_cast<int>(top), viewport()->width(), static_cast<int>(LineHeight(line))};
}

void TMemo::LinesAdded()
{
    FHeights->Append(EstimatedHeight(FHeights->Size()));
    if (FAddPending)
        return;
    FAddPending = true;
    FFirstAdded = LineCount() - 1;
    QCoreApplication::postEvent(this, new QEvent(ShowAddedEvent));
}

void TMemo::LinesClearing() { KeepLentSelections(); }

void TMemo::LinesCleared()
{
    TMemoAccessible::LinesCleared(*this);
    FLayouts->Clear();
    FHeights->Clear();
    FUnit = suCharacter;
    FMightDrag = false;
    FOfferPending = false;
    FTripleClick.stop();
    Select({}, {});
    FCaretX = -1;
    FTop = {};
    SettleView();
    viewport()->update();
}

// The lines added while the program was busy, shown at once: the caret at
// the end, the view on the last row.
void TMemo::ShowAddedLines()
{
    if (!FAddPending)
        return;
    FAddPending = false;
    TMemoAccessible::LinesShown(*this, FFirstAdded);
    Select(EndPos(), EndPos());
    FCaretX = -1;
    FTop = BottomTop();
    SettleView();
    viewport()->update();
}

bool TMemo::event(QEvent* Event)
{
    if (Event->type() == ShowAddedEvent) {
        ShowAddedLines();
        return true;
    }
    if (Event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            Event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(Event);
}

void TMemo::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::FontChange)
        Relayout();
    else if (Event->type() == QEvent::ActivationChange && !isActiveWindow())
        FAutoScroll.stop();
    QAbstractScrollArea::changeEvent(Event);
}

// A new height alone lays out nothing again.
void TMemo::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    if (viewport()->width() != FLaidOutWidth) {
        Relayout();
    } else {
        SettleView();
        viewport()->update();
    }
}

// Every line estimated anew for the font and the width, with the text of
// the top row kept where it was; only what is shown is laid out.
void TMemo::Relayout()
{
    const TTopRow top = TopRow();
    FLayouts->Clear();
    FCaretX = -1;
    EstimateHeights();
    FTop = TopOf(top);
    SettleView();
    viewport()->update();
}

// A line not laid out yet is as many rows as its bytes fill at the average
// character width.
void TMemo::EstimateHeights()
{
    const QFontMetricsF metrics(font(), viewport());
    FRowHeight = std::max(1, qCeil(metrics.lineSpacing()));
    FLaidOutWidth = viewport()->width();
    const qreal width = std::max(1, FLaidOutWidth - 2 * Margin());
    FCharsPerRow = static_cast<std::size_t>(std::max(1.0, std::floor(width / metrics.averageCharWidth())));
    FHeights->Rebuild(LineCount(), [this](std::size_t Line) { return EstimatedHeight(Line); });
}

std::uint32_t TMemo::EstimatedHeight(std::size_t Line) const
{
    const std::size_t bytes = FLines.Line(Line).size();
    const std::size_t rows = std::max<std::size_t>(1, (bytes + FCharsPerRow - 1) / FCharsPerRow);
    return static_cast<std::uint32_t>(std::min<std::size_t>(rows, std::numeric_limits<std::uint16_t>::max())) *
           static_cast<std::uint32_t>(FRowHeight);
}

// The top of Line in the document, below the top margin.
qint64 TMemo::LineTop(std::size_t Line) const { return Margin() + static_cast<qint64>(FHeights->Sum(Line)); }

// The line at height Y of the document; the first in the top margin, the
// last below it.
std::size_t TMemo::LineAt(qint64 Y) const
{
    return FHeights->Find(static_cast<std::uint64_t>(std::max<qint64>(0, Y - Margin())));
}

// The line at Y of the viewport. Laying it out may correct the heights
// above it, so it is looked up again until it holds still.
std::size_t TMemo::LineAtViewY(int Y) const
{
    std::size_t line = LineAt(TopY() + Y);
    for (int tries = 0; tries < 4; ++tries) {
        LineHeight(line);
        const std::size_t again = LineAt(TopY() + Y);
        if (again == line)
            break;
        line = again;
    }
    return line;
}

qint64 TMemo::LineHeight(std::size_t Line) const { return EntryOf(Line).Height; }

qint64 TMemo::DocumentHeight() const
{
    return 2 * Margin() + static_cast<qint64>(FHeights->Sum(FHeights->Size()));
}

// The document's height at the top of the view.
qint64 TMemo::TopY() const { return LineTop(FTop.Line) + FTop.Offset; }

// Where Line's top lies in the viewport: exact for the lines on screen,
// which the view has laid out.
qint64 TMemo::ViewY(std::size_t Line) const { return LineTop(Line) - TopY(); }

// Top moved to the line that holds it, laying out the lines it passes; not
// above the document's top.
TMemo::TTop TMemo::Normalized(TTop Top) const
{
    const std::size_t count = LineCount();
    if (count == 0)
        return {};
    Top.Line = std::min(Top.Line, count - 1);
    while (Top.Offset < 0 && Top.Line > 0) {
        --Top.Line;
        Top.Offset += LineHeight(Top.Line);
    }
    while (Top.Line + 1 < count && Top.Offset >= LineHeight(Top.Line)) {
        Top.Offset -= LineHeight(Top.Line);
        ++Top.Line;
    }
    if (Top.Line == 0)
        Top.Offset = std::max<qint64>(Top.Offset, -Margin());
    return Top;
}

// The top that puts the last row, and the margin below it, at the bottom of
// the view: the first line that fills the view from the bottom.
TMemo::TTop TMemo::BottomTop() const
{
    const std::size_t count = LineCount();
    if (count == 0)
        return {};
    return Normalized({count - 1, LineHeight(count - 1) + Margin() - viewport()->height()});
}

TMemo::TTopRow TMemo::TopRow() const
{
    if (LineCount() == 0 || FTop.Offset < 0)
        return {{FTop.Line, 0}, FTop.Offset};
    const QTextLayout& layout = LayoutOf(FTop.Line);
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine row = layout.lineAt(index);
        if (FTop.Offset < qCeil(row.y() + row.height()) || index + 1 == layout.lineCount())
            return {{FTop.Line, row.textStart()}, FTop.Offset - qFloor(row.y())};
    }
    return {{FTop.Line, 0}, FTop.Offset};
}

TMemo::TTop TMemo::TopOf(TTopRow Row) const
{
    if (LineCount() == 0)
        return {};
    const std::size_t line = std::min(Row.Start.Line, LineCount() - 1);
    if (Row.Below < 0)
        return {line, Row.Below};
    const QTextLine row = LayoutOf(line).lineForTextPosition(Row.Start.Column);
    if (!row.isValid())
        return {line, 0};
    return {line, qFloor(row.y()) + std::min<qint64>(Row.Below, qCeil(row.height()) - 1)};
}

// The lines on screen laid out, so that their heights are exact.
void TMemo::LayOutView() const
{
    qint64 y = -FTop.Offset;
    for (std::size_t line = FTop.Line; line < LineCount() && y < viewport()->height(); ++line)
        y += LineHeight(line);
}

// The view after any change of the top, the lines or the heights: on what
// it shows, never past the last row, the scroll bar following.
void TMemo::SettleView()
{
    FLayouts->Trim();
    FTop = std::min(Normalized(FTop), BottomTop());
    LayOutView();
    SyncScrollBar();
}

// The bar counts pixels; in larger steps when the document outgrows int.
void TMemo::SyncScrollBar()
{
    const qint64 view = viewport()->height();
    const qint64 end = std::max<qint64>(0, DocumentHeight() - view);
    FBarUnit = 1 + end / std::numeric_limits<int>::max();
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker blocker(bar);
    bar->setRange(0, static_cast<int>(end / FBarUnit));
    bar->setSingleStep(static_cast<int>(std::max<qint64>(1, FRowHeight / FBarUnit)));
    bar->setPageStep(static_cast<int>(std::max<qint64>(1, view / FBarUnit)));
    if (!bar->isSliderDown())
        bar->setValue(static_cast<int>(std::clamp<qint64>(TopY(), 0, end) / FBarUnit));
}

// The bar moved by the user, the wheel or a caller; its end is the last row.
void TMemo::scrollContentsBy(int, int)
{
    const QScrollBar* bar = verticalScrollBar();
    if (LineCount() > 0 && bar->value() == bar->maximum()) {
        FTop = BottomTop();
    } else if (LineCount() > 0) {
        const qint64 y = static_cast<qint64>(bar->value()) * FBarUnit;
        const std::size_t line = LineAt(y);
        FTop = {line, y - LineTop(line)};
    }
    SettleView();
    viewport()->update();
}

void TMemo::ScrollBy(qint64 Pixels)
{
    FTop = Normalized({FTop.Line, FTop.Offset + Pixels});
    SettleView();
    viewport()->update();
}

// The top of the row that holds At in the document.
qint64 TMemo::RowTop(TTextPos At) const
{
    const QTextLine row = LayoutOf(At.Line).lineForTextPosition(At.Column);
    return LineTop(At.Line) + (row.isValid() ? qFloor(row.y()) : 0);
}

QTextLayout& TMemo::LayoutOf(std::size_t Line) const { return EntryOf(Line).Layout; }

// Line's layout at the viewport's width, with tab stops every eight average
// characters, wrapped at a word boundary or anywhere; its height corrects
// the estimate.
TMemo::TLaidOut& TMemo::EntryOf(std::size_t Line) const
{
    if (TLaidOut* found = FLayouts->Find(Line))
        return *found;
    auto entry = std::make_unique<TLaidOut>(Shown(Line), font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(8.0 * fontMetrics().averageCharWidth());
    QTextLayout& layout = entry->Layout;
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal width = std::max(1, viewport()->width() - 2 * Margin());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLeadingIncluded(true);
        row.setLineWidth(width);
        row.setPosition(QPointF(Margin(), height));
        height += row.height();
        if (row.leading() < 0)
            height += qCeil(row.leading());
    }
    layout.endLayout();
    entry->Height = static_cast<std::uint32_t>(std::max(1, qCeil(height)));
    if (FHeights->Height(Line) != entry->Height)
        FHeights->Set(Line, entry->Height);
    return FLayouts->Add(Line, std::move(entry));
}

void TMemo::paintEvent(QPaintEvent* Event)
{
    SettleView();
    QPainter painter(viewport());
    const QRect area = Event->rect();
    QRect clip = area;
    clip.setRight(std::min(area.right(), viewport()->width() - Margin() + 1));
    painter.setClipRect(clip);
    painter.setPen(palette().text().color());

    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
        selected.setProperty(QTextFormat::FullWidthSelection, true);

    const auto [from, to] = std::minmax(FAnchor, FCaret);
    const std::size_t count = LineCount();
    qint64 y = -FTop.Offset;
    for (std::size_t line = FTop.Line; line < count && y <= area.bottom(); ++line) {
        TLaidOut& entry = EntryOf(line);
        QTextLayout& layout = entry.Layout;
        const qint64 height = entry.Height;
        if (y + height >= area.top()) {
            QList<QTextLayout::FormatRange> ranges;
            if (from != to && from.Line <= line && line <= to.Line) {
                // A selection from an earlier line starts before this one; one
                // that goes on past it takes its line break too.
                const int start = line == from.Line ? from.Column : -1;
                const int end = line == to.Line ? to.Column : static_cast<int>(layout.text().size()) + 1;
                if (end > start)
                    ranges.append({start, end - start, selected});
            }
            const QPointF at(0, static_cast<qreal>(y));
            layout.draw(&painter, at, ranges, clip);
            if (FCaretShown && FCaret.Line == line)
                layout.drawCursor(&painter, at, FCaret.Column, CaretWidth());
        }
        y += height;
    }
    FLayouts->Trim();
}

TTextPos TMemo::EndPos() const
{
    const std::size_t count = LineCount();
    if (count == 0)
        return {};
    return {count - 1, ShownLength(count - 1)};
}

// The place in the text nearest to Point of the viewport; above the first
// row of a line is its start, below the last row its end.
TTextPos TMemo::PosAt(QPoint Point) const
{
    const std::size_t count = LineCount();
    if (count == 0)
        return {};
    const std::size_t line = LineAtViewY(Point.y());
    const QTextLayout& layout = LayoutOf(line);
    const qreal y = static_cast<qreal>(Point.y() - ViewY(line));
    int column = 0;
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine row = layout.lineAt(index);
        const QRectF bounds = row.naturalTextRect();
        if (bounds.bottom() <= y) {
            column = row.textStart() + row.textLength();
        } else {
            if (bounds.top() <= y)
                column = row.xToCursor(Point.x());
            break;
        }
    }
    return {line, column};
}

// Every change of the caret or the selection comes through here.
void TMemo::Select(TTextPos Anchor, TTextPos Caret)
{
    const TRange before = std::minmax(FAnchor, FCaret);
    const TTextPos anchor = std::exchange(FAnchor, Anchor);
    const TTextPos caret = std::exchange(FCaret, Caret);
    viewport()->update();
    const bool changed = !FPrimary || TRange(std::minmax(FAnchor, FCaret)) != before;
    // A drag offers its selection once, when the button is released.
    if (changed && FSelecting)
        FOfferPending = true;
    else if (changed)
        OfferSelection();
    TMemoAccessible::SelectionChanged(*this, anchor, caret);
}

void TMemo::MoveCaret(TTextPos To, bool KeepAnchor)
{
    Select(KeepAnchor ? FAnchor : To, To);
}

TMemo::TRange TMemo::WordAt(TTextPos At) const
{
    const QString text = Shown(At.Line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(At.Column);
    qsizetype start = At.Column;
    if (!words.isAtBoundary() || !(words.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        start = std::max<qsizetype>(0, words.toPreviousBoundary());
    words.setPosition(start);
    qsizetype end = words.toNextBoundary();
    if (end < 0)
        end = text.size();
    return {{At.Line, static_cast<int>(start)}, {At.Line, static_cast<int>(end)}};
}

// A line with the break after it, when another line follows.
TMemo::TRange TMemo::WholeLine(std::size_t Line) const
{
    if (Line + 1 < LineCount())
        return {{Line, 0}, {Line + 1, 0}};
    return {{Line, 0}, {Line, ShownLength(Line)}};
}

void TMemo::SelectUnitAt(TSelectUnit Unit, TTextPos At)
{
    FUnit = Unit;
    FUnitRange = Unit == suLine ? WholeLine(At.Line) : WordAt(At);
    Select(FUnitRange.first, FUnitRange.second);
}

// After a double or a triple click the selection grows by whole words or
// lines and keeps the first one; a word counts once To passes its middle.
void TMemo::ExtendSelection(TTextPos To)
{
    if (FUnit == suCharacter) {
        MoveCaret(To, true);
        return;
    }
    const auto [first, last] = FUnitRange;
    if (first <= To && To <= last) {
        Select(first, last);
        return;
    }
    const auto [start, end] = FUnit == suLine ? WholeLine(To.Line) : WordAt(To);
    const bool nearerStart = FUnit == suLine ? To < first : To.Column - start.Column < end.Column - To.Column;
    if (To < first)
        Select(last, nearerStart ? start : end);
    else
        Select(first, nearerStart ? start : end);
}

int TMemo::RowsPerPage() const { return std::max(1, viewport()->height() / FRowHeight); }

// From, moved by Rows rows of the wrapped text (up when negative), at the
// x that vertical moves keep.
TTextPos TMemo::RowMove(TTextPos From, int Rows) const
{
    const std::size_t count = LineCount();
    std::size_t line = From.Line;
    const QTextLine start = LayoutOf(line).lineForTextPosition(From.Column);
    int row = start.isValid() ? start.lineNumber() : 0;
    const qreal x = FCaretX >= 0 ? FCaretX : (start.isValid() ? start.cursorToX(From.Column) : Margin());
    for (; Rows > 0; --Rows) {
        if (row + 1 < LayoutOf(line).lineCount()) {
            ++row;
        } else if (line + 1 < count) {
            ++line;
            row = 0;
        } else {
            break;
        }
    }
    for (; Rows < 0; ++Rows) {
        if (row > 0) {
            --row;
        } else if (line > 0) {
            --line;
            row = LayoutOf(line).lineCount() - 1;
        } else {
            break;
        }
    }
    return {line, LayoutOf(line).lineAt(row).xToCursor(x)};
}

// Scrolls as little as shows the caret's row; the first and the last row
// of the text with their margin.
void TMemo::EnsureCaretVisible()
{
    if (LineCount() == 0)
        return;
    const QTextLayout& layout = LayoutOf(FCaret.Line);
    const QTextLine row = layout.lineForTextPosition(FCaret.Column);
    qint64 top = row.isValid() ? qFloor(row.y()) : 0;
    qint64 bottom = row.isValid() ? qCeil(row.y() + row.height()) : LineHeight(FCaret.Line);
    if (FCaret.Line == 0 && (!row.isValid() || row.lineNumber() == 0))
        top -= Margin();
    if (FCaret.Line + 1 == LineCount() && (!row.isValid() || row.lineNumber() + 1 == layout.lineCount()))
        bottom += Margin();
    const qint64 shownAt = ViewY(FCaret.Line);
    if (shownAt + top < 0)
        FTop = Normalized({FCaret.Line, top});
    else if (shownAt + bottom > viewport()->height())
        FTop = Normalized({FCaret.Line, bottom - viewport()->height()});
    else
        return;
    SettleView();
    viewport()->update();
}

// The caret moves of a read-only text: by character, word, row, page, to
// either end of a row or of the text; with Shift the selection follows.
bool TMemo::Navigate(QKeyEvent* Event)
{
    enum TMove { mvNextChar, mvPrevChar, mvNextWord, mvPrevWord, mvNextRow, mvPrevRow, mvNextPage, mvPrevPage,
                 mvRowStart, mvRowEnd, mvLineStart, mvLineEnd, mvTextStart, mvTextEnd };
    static const struct {
        QKeySequence::StandardKey Move;
        QKeySequence::StandardKey Select;
        TMove Kind;
    } Moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, mvNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, mvPrevChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, mvNextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, mvPrevWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, mvNextRow},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, mvPrevRow},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, mvNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, mvPrevPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, mvRowStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, mvRowEnd},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, mvLineStart},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, mvLineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, mvTextStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, mvTextEnd},
    };
    const auto found = std::find_if(std::begin(Moves), std::end(Moves), [Event](const auto& Move) {
        return Event->matches(Move.Move) || Event->matches(Move.Select);
    });
    if (found == std::end(Moves))
        return false;
    const bool keepAnchor = Event->matches(found->Select);
    const std::size_t count = LineCount();
    if (count == 0)
        return true;

    // Left or Right without Shift ends a selection at its start or its end,
    // as Qt's text edits do.
    if (!keepAnchor && HasSelection() && (found->Kind == mvPrevChar || found->Kind == mvNextChar)) {
        const auto [from, to] = std::minmax(FAnchor, FCaret);
        FCaretX = -1;
        FUnit = suCharacter;
        MoveCaret(found->Kind == mvPrevChar ? from : to, false);
        EnsureCaretVisible();
        return true;
    }
    TTextPos to = FCaret;
    const QTextLayout& layout = LayoutOf(to.Line);
    const int length = static_cast<int>(layout.text().size());
    const QTextLine row = layout.lineForTextPosition(to.Column);
    bool keepX = false;
    switch (found->Kind) {
    case mvNextChar:
    case mvNextWord:
        if (to.Column < length)
            to.Column = layout.nextCursorPosition(
                to.Column, found->Kind == mvNextWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        else if (to.Line + 1 < count)
            to = {to.Line + 1, 0};
        break;
    case mvPrevChar:
    case mvPrevWord:
        if (to.Column > 0)
            to.Column = layout.previousCursorPosition(
                to.Column, found->Kind == mvPrevWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        else if (to.Line > 0)
            to = {to.Line - 1, ShownLength(to.Line - 1)};
        break;
    case mvNextRow:
    case mvPrevRow:
    case mvNextPage:
    case mvPrevPage: {
        const int rows = found->Kind == mvNextRow || found->Kind == mvPrevRow ? 1 : RowsPerPage();
        const bool down = found->Kind == mvNextRow || found->Kind == mvNextPage;
        to = RowMove(to, down ? rows : -rows);
        if (FCaretX < 0 && row.isValid())
            FCaretX = row.cursorToX(FCaret.Column);
        keepX = true;
        // The view moves with the caret, as a page of the text does.
        if (found->Kind == mvNextPage || found->Kind == mvPrevPage)
            ScrollBy(RowTop(to) - RowTop(FCaret));
        break;
    }
    case mvRowStart:
        if (row.isValid())
            to.Column = row.textStart();
        break;
    case mvRowEnd:
        if (row.isValid()) {
            to.Column = row.textStart() + row.textLength();
            // A wrapped row ends before the space it broke at.
            if (row.lineNumber() < layout.lineCount() - 1 && to.Column > row.textStart() &&
                layout.text().at(to.Column - 1).isSpace())
                --to.Column;
        }
        break;
    case mvLineStart:
        to.Column = 0;
        break;
    case mvLineEnd:
        to.Column = length;
        break;
    case mvTextStart:
        to = {};
        break;
    case mvTextEnd:
        to = EndPos();
        break;
    }
    if (!keepX)
        FCaretX = -1;
    FUnit = suCharacter;
    MoveCaret(to, keepAnchor);
    EnsureCaretVisible();
    return true;
}

void TMemo::keyPressEvent(QKeyEvent* Event)
{
    FLayouts->Trim();
    if (Event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
    } else if (Event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (Event->key() == Qt::Key_F10 && Event->modifiers() == Qt::ShiftModifier) {
        PopupMenu(CaretMenuPoint());
    } else if (!Navigate(Event)) {
        Event->ignore();
        return;
    }
    Event->accept();
}

bool TMemo::IsTripleClick(QPoint Point) const
{
    return FTripleClick.isActive() &&
           (Point - FClickPoint).manhattanLength() < QGuiApplication::styleHints()->startDragDistance();
}

// On the text of the selection, not in the blank beside a row.
bool TMemo::IsOverSelectedText(QPoint Point) const
{
    if (!HasSelection())
        return false;
    const TTextPos at = PosAt(Point);
    const auto [from, to] = std::minmax(FAnchor, FCaret);
    if (at < from || to < at)
        return false;
    const QTextLine row = LayoutOf(at.Line).lineForTextPosition(at.Column);
    return row.isValid() && Point.x() >= row.x() && Point.x() <= row.x() + row.naturalTextWidth();
}

void TMemo::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    const QPoint point = Event->position().toPoint();
    FCaretX = -1;
    FMightDrag = false;
    if (IsTripleClick(point)) {
        FTripleClick.stop();
        SelectUnitAt(suLine, PosAt(point));
    } else if (Event->modifiers() & Qt::ShiftModifier) {
        ExtendSelection(PosAt(point));
    } else if (IsOverSelectedText(point)) {
        FMightDrag = true;
        FPressPoint = point;
        return;
    } else {
        FUnit = suCharacter;
        MoveCaret(PosAt(point), false);
    }
    FSelecting = true;
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || LineCount() == 0)
        return;
    FCaretX = -1;
    FMightDrag = false;
    FClickPoint = Event->position().toPoint();
    SelectUnitAt(suWord, PosAt(FClickPoint));
    FTripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    FSelecting = true;
}

void TMemo::mouseMoveEvent(QMouseEvent* Event)
{
    if (!(Event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = Event->position().toPoint();
    if (FMightDrag) {
        if ((point - FPressPoint).manhattanLength() > QGuiApplication::styleHints()->startDragDistance()) {
            FMightDrag = false;
            DragOut(NewSelectionData());
        }
        return;
    }
    if (!FSelecting)
        return;
    FDragPoint = point;
    ExtendSelection(PosAt(FDragPoint));
    if (viewport()->rect().contains(FDragPoint))
        FAutoScroll.stop();
    else if (!FAutoScroll.isActive())
        FAutoScroll.start(AutoScrollDelay, this);
}

void TMemo::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    if (FMightDrag) {
        // A click on the selection without a drag puts the caret there.
        FMightDrag = false;
        FUnit = suCharacter;
        MoveCaret(PosAt(Event->position().toPoint()), false);
        return;
    }
    if (!FSelecting)
        return;
    FSelecting = false;
    if (FAutoScroll.isActive()) {
        FAutoScroll.stop();
        EnsureCaretVisible();
    }
    if (std::exchange(FOfferPending, false))
        OfferSelection();
}

// A drag held beyond the top or the bottom of the view scrolls it a step at
// a time, and the selection follows the pointer.
void TMemo::AutoScroll()
{
    const QRect view = viewport()->rect();
    FAutoScroll.start(AutoScrollInterval(DistanceOutside(FDragPoint, view)), this);
    if (FDragPoint.y() < view.top() || FDragPoint.y() > view.bottom()) {
        ScrollBy(FDragPoint.y() < view.top() ? -FRowHeight : FRowHeight);
    }
    ExtendSelection(PosAt(FDragPoint));
}

void TMemo::timerEvent(QTimerEvent* Event)
{
    if (Event->timerId() == FAutoScroll.timerId())
        AutoScroll();
    else if (Event->timerId() == FTripleClick.timerId())
        FTripleClick.stop();
    else
        QAbstractScrollArea::timerEvent(Event);
}

int TMemo::CaretWidth() const { return style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this); }

// The caret in the viewport, at the text's start when its line is not on
// screen.
QRect TMemo::CaretRect() const
{
    const QRect fallback(Margin(), Margin(), CaretWidth(), fontMetrics().height());
    if (LineCount() == 0)
        return fallback;
    const QRect line = LineRect(static_cast<int>(FCaret.Line));
    const QTextLine row = LayoutOf(FCaret.Line).lineForTextPosition(FCaret.Column);
    if (line.isEmpty() || !row.isValid())
        return fallback;
    return QRectF(row.cursorToX(FCaret.Column), line.top() + row.y(), CaretWidth(), row.height()).toAlignedRect();
}

// Where the menu that the keyboard opens appears: at the caret, brought
// into view first.
QPoint TMemo::CaretMenuPoint()
{
    EnsureCaretVisible();
    const QRect view = viewport()->rect();
    const QPoint center = CaretRect().center();
    return viewport()->mapToGlobal(
        QPoint(std::clamp(center.x(), view.left(), view.right()), std::clamp(center.y(), view.top(), view.bottom())));
}

void TMemo::contextMenuEvent(QContextMenuEvent* Event)
{
    PopupMenu(Event->reason() == QContextMenuEvent::Keyboard ? CaretMenuPoint() : Event->globalPos());
}

void TMemo::PopupMenu(QPoint Global)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto withKey = [](const QString& Caption, QKeySequence::StandardKey Key) {
        return Caption + QLatin1Char('\t') + QKeySequence(Key).toString(QKeySequence::NativeText);
    };
    QAction* copy = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")),
                                    withKey(tr("&Copy"), QKeySequence::Copy), this, &TMemo::CopyToClipboard);
    copy->setObjectName(QStringLiteral("edit-copy"));
    copy->setEnabled(HasSelection());
    menu->addSeparator();
    QAction* all = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-select-all")),
                                   withKey(tr("Select All"), QKeySequence::SelectAll), this, &TMemo::SelectAll);
    all->setObjectName(QStringLiteral("select-all"));
    all->setEnabled(LineCount() > 0);
    menu->popup(Global);
}

void TMemo::focusInEvent(QFocusEvent* Event)
{
    FCaretShown = true;
    viewport()->update();
    QAbstractScrollArea::focusInEvent(Event);
}

void TMemo::focusOutEvent(QFocusEvent* Event)
{
    FCaretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(Event);
}

// ---- for screen readers ----------------------------------------------------

// The box of the character at At, in viewport coordinates; for a line off
// screen, a box of its height just above or below the view.
QRect TMemo::CharacterRect(TTextPos At) const
{
    const QTextLayout& layout = LayoutOf(At.Line);
    const QTextLine row = layout.lineForTextPosition(At.Column);
    if (!row.isValid())
        return {};
    const QRect line = LineRect(static_cast<int>(At.Line));
    qreal top = line.top();
    if (line.isEmpty())
        top = At.Line < FTop.Line ? -static_cast<qreal>(LineHeight(At.Line)) : viewport()->height();
    const qreal left = row.cursorToX(At.Column);
    const qreal right = At.Column < layout.text().size() ? row.cursorToX(At.Column + 1) : left;
    return QRectF(left, top + row.y(), std::max<qreal>(1, right - left), row.height()).toAlignedRect();
}

// Scrolls Line into view unless it is on screen already.
void TMemo::ShowLine(std::size_t Line)
{
    if (!LineRect(static_cast<int>(Line)).isEmpty())
        return;
    FTop = Normalized({Line, Line == 0 ? -Margin() : 0});
    SettleView();
    viewport()->update();
}

void TMemo::SelectAndShow(TTextPos Anchor, TTextPos Caret)
{
    FCaretX = -1;
    Select(Anchor, Caret);
    EnsureCaretVisible();
}
