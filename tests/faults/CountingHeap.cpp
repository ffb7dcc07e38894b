#include "CountingHeap.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> Live{0};
std::atomic<std::int64_t> Asked{0};
std::atomic<std::int64_t> FailAt{0}; // 0: disarmed

void* Allocate(std::size_t size, std::size_t alignment)
{
    const std::int64_t failAt = FailAt.load();
    if (failAt != 0 && ++Asked == failAt)
        throw std::bad_alloc();
    if (size == 0)
        size = 1;
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t))
        block = std::malloc(size);
    else if (::posix_memalign(&block, alignment, size) != 0)
        block = nullptr;
    if (!block)
        throw std::bad_alloc();
    ++Live;
    return block;
}

void Release(void* block) noexcept
{
    if (!block)
        return;
    --Live;
    std::free(block);
}

void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept
{
    try {
        return Allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

constexpr std::size_t Plain = alignof(std::max_align_t);

} // namespace

namespace faults {

std::int64_t LiveBlocks() noexcept { return Live.load(); }

FailingAllocation::FailingAllocation(std::int64_t Nth) noexcept : FNth(Nth)
{
    Asked = 0;
    FailAt = Nth;
}

FailingAllocation::~FailingAllocation() { FailAt = 0; }

std::int64_t FailingAllocation::Allocations() const noexcept { return Asked.load(); }

} // namespace faults

void* operator new(std::size_t size) { return Allocate(size, Plain); }
void* operator new[](std::size_t size) { return Allocate(size, Plain); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, Plain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, Plain); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(size, static_cast<std::size_t>(a));
}

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
