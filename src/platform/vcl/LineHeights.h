// The heights of a view's lines, summed for scrolling by pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The height of every line of a view in a binary indexed tree: node i
// (from 1) sums the heights of lines (i - lowbit(i), i], so a line's top,
// the line at a height, a change of one height and an append each take
// O(log n). The sums must fit 32 bits: 4 Gi pixels is far beyond any log
// that memory holds.
class TLineHeights {
public:
    std::size_t Size() const noexcept { return FTree.size(); }
    void Clear() noexcept
    {
        FTree.clear();
        FTree.shrink_to_fit();
    }
    // Node i is the new height plus its children i - 1, i - 2, i - 4, ...
    // below lowbit(i): amortised O(1).
    void Append(std::uint32_t Height)
    {
        const std::size_t node = FTree.size() + 1;
        std::uint32_t sum = Height;
        for (std::size_t step = 1; step < LowBit(node); step <<= 1)
            sum += FTree[node - step - 1];
        FTree.push_back(sum);
    }
    // Every height anew, from HeightOf(line), in O(n).
    template <class THeightOf> void Rebuild(std::size_t Count, THeightOf HeightOf)
    {
        FTree.resize(Count);
        for (std::size_t line = 0; line < Count; ++line)
            FTree[line] = HeightOf(line);
        for (std::size_t node = 1; node <= Count; ++node)
            if (const std::size_t parent = node + LowBit(node); parent <= Count)
                FTree[parent - 1] += FTree[node - 1];
    }
    // The heights of the first Count lines together.
    std::uint64_t Sum(std::size_t Count) const noexcept
    {
        std::uint64_t sum = 0;
        for (std::size_t node = Count; node > 0; node -= LowBit(node))
            sum += FTree[node - 1];
        return sum;
    }
    std::uint32_t Height(std::size_t Line) const noexcept
    {
        return static_cast<std::uint32_t>(Sum(Line + 1) - Sum(Line));
    }
    // Unsigned arithmetic wraps, so adding the difference works both ways.
    void Set(std::size_t Line, std::uint32_t Height) noexcept
    {
        const std::uint32_t delta = Height - this->Height(Line);
        for (std::size_t node = Line + 1; node <= FTree.size(); node += LowBit(node))
            FTree[node - 1] += delta;
    }
    // The line that holds height Y, counted from the first line's top; the
    // last line from its bottom on. There must be a line.
    std::size_t Find(std::uint64_t Y) const noexcept
    {
        std::size_t found = 0; // the lines wholly above Y
        std::size_t step = 1;
        while (step * 2 <= FTree.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (found + step <= FTree.size() && FTree[found + step - 1] <= Y) {
                found += step;
                Y -= FTree[found - 1];
            }
        }
        return std::min(found, FTree.size() - 1);
    }

private:
    static std::size_t LowBit(std::size_t Node) noexcept { return Node & (~Node + 1); }

    std::vector<std::uint32_t> FTree;
};
