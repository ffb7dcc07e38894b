// Label, button and multi-line text control.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPushButton>
#include <QWidget>
#include <compare>
#include <memory>
#include <string_view>
#include <vector>

#include "ClickTracker.h"
#include "Controls.h"

class QTextLayout;

// A caption drawn under the label's rules: alignment, vertical layout,
// auto-size and accelerator marks ("&x" underlines x, "&&" shows "&").
class TLabel : public TClickable<TLabel, QWidget>, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
    Q_PROPERTY(TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

public:
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TTextLayout)

    explicit TLabel(TComponent* AOwner);
    // Placed by a form layout on Parent: owned by the form that Parent belongs to.
    explicit TLabel(QWidget* Parent);

    const String& Caption() const noexcept { return FCaption; }
    void SetCaption(const String& Caption);
    TTextLayout Layout() const noexcept { return FLayout; }
    void SetLayout(TTextLayout Layout);
    bool AutoSize() const noexcept { return FAutoSize; }
    void SetAutoSize(bool AutoSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    QString CaptionText() const { return DisplayText(FCaption); }
    void SetCaptionText(const QString& Caption) { SetCaption(ToUtf8(Caption)); }
    void AdjustBounds();

    String FCaption;
    TTextLayout FLayout = tlTop;
    bool FAutoSize = true;
};

// A push button; Enter is left to its form, which clicks the default button.
class TButton : public QPushButton, public TObject {
    Q_OBJECT
public:
    explicit TButton(QWidget* Parent = nullptr);

    TNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};

class TMemo;

// The lines of a memo, held once, back to back, as the 8-bit strings that
// were added.
class TMemoLines {
public:
    explicit TMemoLines(TMemo& Memo) : FMemo(Memo) {}

    // Appends Line as the memo's new last line; the memo shows it, and
    // scrolls to it, when control returns to the event loop.
    void Add(std::string_view Line);
    void Clear();
    int Count() const noexcept { return static_cast<int>(FEnds.size()); }
    // The bytes of line Index as they were added; std::out_of_range when
    // there is no such line.
    String Strings(int Index) const { return String(Line(CheckedIndex(Index))); }

private:
    friend class TMemo;
    std::size_t CheckedIndex(int Index) const;
    std::string_view Line(std::size_t Index) const noexcept
    {
        const std::size_t start = Index == 0 ? 0 : FEnds[Index - 1];
        return std::string_view(FText).substr(start, FEnds[Index] - start);
    }

    TMemo& FMemo;
    String FText;
    std::vector<std::size_t> FEnds; // where each line ends in FText
};

// A read-only multi-line log with a vertical scroll bar and word wrap. Only
// the lines on screen are converted and laid out; selection with the mouse
// and the keyboard, copy and select all as in a read-only text edit.
class TMemo : public QAbstractScrollArea, public TObject {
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
    // Where line Index lies in the viewport; empty when it is not on screen.
    QRect LineRect(int Index) const;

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

private:
    friend class TMemoLines;

    // A place in the text: a line and a column of its shown text.
    struct TTextPos {
        std::size_t Line = 0;
        int Column = 0;
        friend auto operator<=>(const TTextPos&, const TTextPos&) = default;
    };
    struct TLaidOut;
    class TLayouts;

    std::size_t LineCount() const noexcept { return FLines.FEnds.size(); }
    QString Shown(std::size_t Line) const;
    int ShownLength(std::size_t Line) const;
    void LinesAdded();
    void LinesCleared();
    void ShowAddedLines();
    void Relayout();
    void UpdateScrollRange();
    int TopY() const noexcept;
    qreal LineHeight(std::size_t Line) const;
    TLaidOut& EntryOf(std::size_t Line) const;
    QTextLayout& LayoutOf(std::size_t Line) const;
    TTextPos PosAt(QPoint Point) const;
    TTextPos EndPos() const;
    bool HasSelection() const noexcept { return FAnchor != FCaret; }
    void MoveCaret(TTextPos To, bool KeepAnchor);
    void SelectWordAt(TTextPos At);
    bool Navigate(QKeyEvent* Event);
    TTextPos RowMove(TTextPos From, int Rows) const;
    void EnsureCaretVisible();
    int RowsPerPage() const;
    void AutoScroll();
    void SetClipboardSelection() const;

    TMemoLines FLines{*this};
    std::unique_ptr<TLayouts> FLayouts;
    std::size_t FTop = 0;       // the first line shown
    TTextPos FAnchor;
    TTextPos FCaret;
    qreal FCaretX = -1;         // the x that moves up and down keep
    bool FAddPending = false;
    bool FSelecting = false;
    bool FCaretShown = false;
    QBasicTimer FAutoScroll;
    QPoint FDragPoint;
};
