/*
 * Routes the replaceable global operator new and delete through malloc and free, around counters
 * shared by the whole program. The new forms end in Allocate, which lets an armed failure refuse
 * the request before it counts the block in Live; the delete forms end in Release, which takes it
 * off again. The arming state is global too, so a second FailingAllocation would overwrite the
 * first, and requests from other threads count towards Nth.
 */
#include "CountingHeap.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> Live{0};
std::atomic<std::int64_t> Asked{0};
std::atomic<std::int64_t> FailAt{0}; // 0: disarmed

void* Allocate(std::size_t Size, std::size_t Alignment)
{
    const std::int64_t failAt = FailAt.load();
    // The short circuit keeps Asked still while disarmed. Equality makes just one request fail:
    // with failAt 3, requests 1 and 2 pass, 3 throws and 4 passes again. Throwing here, ahead of
    // malloc, leaves Live untouched.
    if (failAt != 0 && ++Asked == failAt)
        throw std::bad_alloc();
    // malloc(0) may return null, which would be mistaken below for an exhausted heap.
    if (Size == 0)
        Size = 1;
    void* block = nullptr;
    if (Alignment <= alignof(std::max_align_t))
        block = std::malloc(Size);
    else if (::posix_memalign(&block, Alignment, Size) != 0)
        block = nullptr;
    if (!block)
        throw std::bad_alloc();
    ++Live;
    return block;
}

void Release(void* Block) noexcept
{
    if (!Block)
        return;
    // Reached only for a real block, so deleting null does not upset the count.
    --Live;
    std::free(Block);
}

void* AllocateNoThrow(std::size_t Size, std::size_t Alignment) noexcept
{
    // An armed failure arrives here as an exception too and becomes the null that nothrow callers
    // expect.
    try {
        return Allocate(Size, Alignment);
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
    // Reset before arming, so that no request is added to the count of an earlier run.
    Asked = 0;
    FailAt = Nth;
}

FailingAllocation::~FailingAllocation() { FailAt = 0; }

std::int64_t FailingAllocation::Allocations() const noexcept { return Asked.load(); }

} // namespace faults

void* operator new(std::size_t Size) { return Allocate(Size, Plain); }
void* operator new[](std::size_t Size) { return Allocate(Size, Plain); }
void* operator new(std::size_t Size, std::align_val_t Alignment)
{
    return Allocate(Size, static_cast<std::size_t>(Alignment));
}
void* operator new[](std::size_t Size, std::align_val_t Alignment)
{
    return Allocate(Size, static_cast<std::size_t>(Alignment));
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return AllocateNoThrow(Size, Plain); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return AllocateNoThrow(Size, Plain); }
void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(Size, static_cast<std::size_t>(Alignment));
}
void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(Size, static_cast<std::size_t>(Alignment));
}

void operator delete(void* Block) noexcept { Release(Block); }
void operator delete[](void* Block) noexcept { Release(Block); }
void operator delete(void* Block, std::size_t) noexcept { Release(Block); }
void operator delete[](void* Block, std::size_t) noexcept { Release(Block); }
void operator delete(void* Block, std::align_val_t) noexcept { Release(Block); }
void operator delete[](void* Block, std::align_val_t) noexcept { Release(Block); }
void operator delete(void* Block, std::size_t, std::align_val_t) noexcept { Release(Block); }
void operator delete[](void* Block, std::size_t, std::align_val_t) noexcept { Release(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { Release(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { Release(Block); }
void operator delete(void* Block, std::align_val_t, const std::nothrow_t&) noexcept { Release(Block); }
void operator delete[](void* Block, std::align_val_t, const std::nothrow_t&) noexcept { Release(Block); }
