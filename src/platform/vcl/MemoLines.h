// The store of a memo's lines.
#pragma once

#include <compare>
#include <cstddef>
#include <string_view>
#include <vector>

#include "SysUtils.h"

// A place in a memo's text: a line and a column of its shown text.
struct TTextPos {
    std::size_t Line = 0;
    int Column = 0;
    friend auto operator<=>(const TTextPos&, const TTextPos&) = default;
};

// The lines of a memo, held once, back to back, as the 8-bit strings that
// were added. It tells its observer of every change.
class TMemoLines {
public:
    class TObserver {
    public:
        virtual void LinesAdded() = 0;
        // Before Clear lets the lines go; they can still be read.
        virtual void LinesClearing() = 0;
        virtual void LinesCleared() = 0;

    protected:
        ~TObserver() = default;
    };

    explicit TMemoLines(TObserver& Observer) : FObserver(Observer) {}

    // Appends Line as the new last line.
    void Add(std::string_view Line);
    void Clear();
    int Count() const noexcept { return static_cast<int>(FEnds.size()); }
    std::size_t Size() const noexcept { return FEnds.size(); }
    // The bytes of line Index as they were added; std::out_of_range when
    // there is no such line.
    String Strings(int Index) const { return String(Line(CheckedIndex(Index))); }
    std::size_t CheckedIndex(int Index) const;
    // The bytes of line Index, which must exist, valid until the next change.
    std::string_view Line(std::size_t Index) const noexcept
    {
        const std::size_t start = Index == 0 ? 0 : FEnds[Index - 1];
        return std::string_view(FText).substr(start, FEnds[Index] - start);
    }

private:
    TObserver& FObserver;
    String FText;
    std::vector<std::size_t> FEnds; // where each line ends in FText
};
