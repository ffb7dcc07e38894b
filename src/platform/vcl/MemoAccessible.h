// The log view as screen readers see it: an editable-text role, read-only,
// with a text interface over the stored lines.
#pragma once

#include <QAccessibleWidget>
#include <cstdint>
#include <utility>
#include <vector>

#include "Memo.h"

// A string's text with Qt's own rules for characters, words and lines,
// which never look past the words next to an offset; nothing to select.
class TStringText final : public QAccessibleTextInterface {
public:
    explicit TStringText(QString Text) : FText(std::move(Text)) {}

    void selection(int SelectionIndex, int* StartOffset, int* EndOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int StartOffset, int EndOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int*, int*) const override { return {}; }

private:
    QString FText;
};

// The memo's text as a reader counts it: the shown lines (UTF-16) joined
// with "\n". Lines are only appended until Clear, so it grows as they come
// and is dropped with them.
class TMemoTextMap {
public:
    // Takes in the lines added since the last call.
    void Extend(const TMemo& Memo);
    std::size_t LineCount() const noexcept { return FStarts.size(); }
    std::int64_t Length() const noexcept { return FLength; }
    std::int64_t LineStart(std::size_t Line) const noexcept { return FStarts[Line]; }
    // Where Line's shown text ends, before its "\n".
    std::int64_t LineEnd(std::size_t Line) const noexcept
    {
        return Line + 1 < FStarts.size() ? FStarts[Line + 1] - 1 : FLength;
    }
    // The line that holds Offset; its "\n" belongs to it.
    std::size_t LineAt(std::int64_t Offset) const noexcept;
    // The text's first characters, up to a bound, for telling of a Clear.
    const QString& Head() const noexcept { return FHead; }

private:
    std::vector<std::int64_t> FStarts;
    std::int64_t FLength = 0;
    QString FHead;
};

class TMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TMemoAccessible(TMemo* Memo);

    // Makes Qt ask this class for every memo; once per program.
    static void Install();
    // The view's changes, told to a reader; each does nothing without one.
    static void LinesShown(TMemo& Memo, std::size_t FirstLine);
    static void LinesCleared(TMemo& Memo);
    static void SelectionChanged(TMemo& Memo, TTextPos OldAnchor, TTextPos OldCaret);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType Type) override;

    void selection(int SelectionIndex, int* StartOffset, int* EndOffset) const override;
    int selectionCount() const override;
    void addSelection(int StartOffset, int EndOffset) override;
    void removeSelection(int SelectionIndex) override;
    void setSelection(int SelectionIndex, int StartOffset, int EndOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int Position) override;
    QString text(int StartOffset, int EndOffset) const override;
    QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                             int* EndOffset) const override;
    QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                            int* EndOffset) const override;
    QString textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                         int* EndOffset) const override;
    int characterCount() const override;
    QRect characterRect(int Offset) const override;
    int offsetAtPoint(const QPoint& Point) const override;
    void scrollToSubstring(int StartIndex, int EndIndex) override;
    QString attributes(int Offset, int* StartOffset, int* EndOffset) const override;

private:
    enum class TSide { Before, At, After };

    TMemo& Memo() const;
    static const TMemoTextMap& Map(TMemo& Memo);
    const TMemoTextMap& Map() const { return Map(Memo()); }
    static int OffsetOf(TMemo& Memo, TTextPos At);
    TTextPos PosOf(int Offset) const;
    static QString Text(TMemo& Memo, std::int64_t From, std::int64_t To);
    int ResolvedOffset(int Offset) const;
    QString Span(TSide Side, int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                 int* EndOffset) const;
    QString LineSpan(TSide Side, int Offset, int* StartOffset, int* EndOffset) const;
    QString NearbySpan(TSide Side, int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                       int* EndOffset) const;
};
