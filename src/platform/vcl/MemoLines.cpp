/*
 * Keeps the lines back to back in one buffer and tells the observer of changes.
 */
#include "MemoLines.h"

#include <stdexcept>
#include <string>

std::size_t TMemoLines::CheckedIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TMemoLines: no line " + std::to_string(Index));
    return static_cast<std::size_t>(Index);
}

void TMemoLines::Add(std::string_view Line)
{
    FText.append(Line);
    // Adding "ab" and then "" to an empty store gives ends 2 and 2.
    FEnds.push_back(FText.size());
    FObserver.LinesAdded();
}

void TMemoLines::Clear()
{
    // Comes first, while the observer can still read the lines.
    FObserver.LinesClearing();
    FText.clear();
    FText.shrink_to_fit();
    FEnds.clear();
    FEnds.shrink_to_fit();
    FObserver.LinesCleared();
}
