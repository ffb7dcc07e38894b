// The fault tests replace the global operator new and delete: the blocks
// alive are counted, and an armed FailingAllocation makes one chosen
// allocation throw std::bad_alloc, as an exhausted heap would.
#pragma once

#include <cstdint>

namespace faults {

// Blocks that operator new handed out and operator delete has not yet taken back.
std::int64_t LiveBlocks() noexcept;

// While it exists, the Nth allocation (counted from 1) throws std::bad_alloc.
class FailingAllocation {
public:
    explicit FailingAllocation(std::int64_t Nth) noexcept;
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Allocations asked for since it was made, the failed one included.
    std::int64_t Allocations() const noexcept;
    bool Fired() const noexcept { return Allocations() >= FNth; }

private:
    std::int64_t FNth;
};

} // namespace faults
