// A read-only multi-line log.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Controls.h"
#include "MemoLines.h"

class QMimeData;
class QTextLayout;
class TLineHeights;
class TSelectionData;
class TMemoAccessible;
class TMemoTextMap;

// A read-only multi-line log with a vertical scroll bar and word wrap. Only
// the lines on screen are converted and laid out, the others' heights are
// estimated until then; the view scrolls by pixels, so every wrapped row can
// be shown. Selection with the mouse and the keyboard, copy and select all
// as in a read-only text edit.
class TMemo : public QAbstractScrollArea, public TObject, private TMemoLines::TObserver {
    Q_OBJECT
public:
    explicit TMemo(QWidget* Parent = nullptr);
    ~TMemo() override;

    TMemoLines& Lines() noexcept { return FLines; }
    const TMemoLines& Lines() const noexcept { return FLines; }
    void Clear();

    // Line Index as it is shown.
    QString ShownLine(int Index) const;
    // The selected text as shown, its lines joined with "\n".
    QString SelText() const;
    void SelectAll();
    void CopyToClipboard() const;
    // The caret: its column in the shown line (X) and its line (Y).
    QPoint CaretPos() const;
    // Where line Index lies in the viewport; empty when none of it is on
    // screen.
    QRect LineRect(int Index) const;
    // The blank around the text, as in a text document.
    static constexpr int Margin() noexcept { return 4; }

protected:
    bool event(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;
    // Where the selected text goes: the primary selection of platforms that
    // have one, and a drag out of the view.
    virtual void OfferPrimarySelection(std::unique_ptr<QMimeData> Data);
    virtual void DragOut(std::unique_ptr<QMimeData> Data);

private:
    // Where the view begins: a line, and how far below that line's top. It
    // lies within the line except in the top margin, where it is negative.
    struct TTop {
        std::size_t Line = 0;
        qint64 Offset = -Margin();
        friend auto operator<=>(const TTop&, const TTop&) = default;
    };
    // The first row on screen, by its text, so that a new width keeps it.
    struct TTopRow {
        TTextPos Start;
        qint64 Below = 0; // how much of the row is above the view
    };
    struct TLaidOut;
    class TLayouts;
    using TRange = std::pair<TTextPos, TTextPos>;
    // What a drag or a shift-click extends the selection by.
    enum TSelectUnit { suCharacter, suWord, suLine };

    std::size_t LineCount() const noexcept { return FLines.Size(); }
    QString Shown(std::size_t Line) const;
    int ShownLength(std::size_t Line) const;
    void LinesAdded() override;
    void LinesClearing() override;
    void LinesCleared() override;
    void ShowAddedLines();
    void Relayout();
    void EstimateHeights();
    std::uint32_t EstimatedHeight(std::size_t Line) const;
    qint64 LineTop(std::size_t Line) const;
    std::size_t LineAt(qint64 Y) const;
    std::size_t LineAtViewY(int Y) const;
    qint64 LineHeight(std::size_t Line) const;
    qint64 DocumentHeight() const;
    qint64 TopY() const;
    qint64 ViewY(std::size_t Line) const;
    TTop Normalized(TTop Top) const;
    TTop BottomTop() const;
    TTopRow TopRow() const;
    TTop TopOf(TTopRow Row) const;
    void LayOutView() const;
    void SettleView();
    void SyncScrollBar();
    void ScrollBy(qint64 Pixels);
    qint64 RowTop(TTextPos At) const;
    TLaidOut& EntryOf(std::size_t Line) const;
    QTextLayout& LayoutOf(std::size_t Line) const;
    TTextPos PosAt(QPoint Point) const;
    TTextPos EndPos() const;
    bool HasSelection() const noexcept { return FAnchor != FCaret; }
    void Select(TTextPos Anchor, TTextPos Caret);
    void MoveCaret(TTextPos To, bool KeepAnchor);
    TRange WordAt(TTextPos At) const;
    TRange WholeLine(std::size_t Line) const;
    void SelectUnitAt(TSelectUnit Unit, TTextPos At);
    void ExtendSelection(TTextPos To);
    bool IsTripleClick(QPoint Point) const;
    bool IsOverSelectedText(QPoint Point) const;
    void OfferSelection();
    std::unique_ptr<TSelectionData> NewSelectionData();
    void KeepLentSelections();
    bool Navigate(QKeyEvent* Event);
    TTextPos RowMove(TTextPos From, int Rows) const;
    void EnsureCaretVisible();
    int RowsPerPage() const;
    void AutoScroll();
    int CaretWidth() const;
    QRect CaretRect() const;
    QPoint CaretMenuPoint();
    void PopupMenu(QPoint Global);

    TMemoLines FLines{*this};
    std::unique_ptr<TLayouts> FLayouts;
    std::unique_ptr<TLineHeights> FHeights;
    TTop FTop;
    int FRowHeight = 1;         // one row of the font, and the estimates' unit
    std::size_t FCharsPerRow = 1;
    int FLaidOutWidth = -1;     // the viewport's width the heights are for
    qint64 FBarUnit = 1;        // pixels per step of the scroll bar's int range
    TTextPos FAnchor;
    TTextPos FCaret;
    qreal FCaretX = -1;         // the x that moves up and down keep
    bool FAddPending = false;
    bool FSelecting = false;    // the left button is down on the text
    bool FOfferPending = false; // a selection to offer when it comes up
    bool FCaretShown = false;
    QBasicTimer FAutoScroll;
    QPoint FDragPoint;
    TSelectUnit FUnit = suCharacter;
    TRange FUnitRange{TTextPos{}, TTextPos{}}; // the word or line first selected
    QBasicTimer FTripleClick;   // runs for a double-click interval after a double click
    QPoint FClickPoint;
    bool FMightDrag = false;    // pressed on the selection: a drag takes the text out
    QPoint FPressPoint;
    // The selections handed out, to keep their text when the lines go.
    std::vector<QPointer<TSelectionData>> FLent;
    QPointer<TSelectionData> FPrimary;

    // For screen readers (MemoAccessible.cpp): the text's offsets, kept only
    // once a reader asks, and where a place of the text lies on screen.
    friend class TMemoAccessible;
    std::unique_ptr<TMemoTextMap> FTextMap;
    std::size_t FFirstAdded = 0; // the first line added since the last shown
    QRect CharacterRect(TTextPos At) const;
    void ShowLine(std::size_t Line);
    void SelectAndShow(TTextPos Anchor, TTextPos Caret);
};
