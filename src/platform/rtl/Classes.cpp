/*
 * Keeps the ownership tree of components and moves bytes between files and memory. The memory
 * stream checks, locks and reads a whole file into one block, and its writes grow that same block
 * on demand. The file stream opens and locks its target, gathers small writes in a buffer and
 * passes large ones straight to the descriptor. Its first failed write is remembered, and later
 * writes then return 0, so a caller has to check the counts and call Close, which throws where the
 * destructor stays silent.
 */
#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- TComponent ------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Each owned component leaves the list in its own destructor.
    while (!FComponents.empty())
        delete FComponents.back();
    // Leaving the owner's list here keeps the owner from deleting this object a second time.
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // push_back can throw, so the back pointer is set only once the list holds the component. A
    // component that already has an owner must leave it first, as the old list would keep its
    // pointer.
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) noexcept
{
    const auto at = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (at != FComponents.end())
        FComponents.erase(at);
    AComponent->FOwner = nullptr;
}

// ---- exceptions --------------------------------------------------------------

namespace {

String WithReason(String Message, const String& Reason)
{
    // With a reason the result reads "Cannot open file a.zip: it is not a regular file"; without
    // one the message stays as it was.
    if (!Reason.empty())
        Message += ": " + Reason;
    return Message;
}

const char* const OutOfStreamMemory = "Out of memory while expanding memory stream";

// A file descriptor closed on every path.
class TFileHandle {
public:
    explicit TFileHandle(int Fd) noexcept : FFd(Fd) {}
    // A copy would close the same descriptor twice.
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Get() const noexcept { return FFd; }
    // Hands the descriptor to the caller and leaves -1 behind, which the destructor skips.
    int Release() noexcept { return std::exchange(FFd, -1); }
    explicit operator bool() const noexcept { return FFd >= 0; }

private:
    int FFd;
};

} // namespace

EFCreateError::EFCreateError(const String& FileName, const String& Reason)
    : EStreamError(WithReason(Format("Cannot create file %s", FileName), Reason))
{
}

EFOpenError::EFOpenError(const String& FileName, const String& Reason)
    : EStreamError(WithReason(Format("Cannot open file %s", FileName), Reason))
{
}

EReadError::EReadError() : EStreamError("Stream read error") {}

EWriteError::EWriteError() : EStreamError("Stream write error") {}

// ---- TMemoryStream -------------------------------------------------------------

namespace {

// Blocks of a huge page or more come straight from the kernel, aligned to a
// huge page, so that the kernel may back them with huge pages.
constexpr std::int64_t HugePageSize = std::int64_t{2} << 20;
constexpr std::size_t PageSize = 4096;

// Length rounded up to whole pages: the extent of a mapped block.
std::size_t MappedLength(std::int64_t Length) noexcept
{
    // A length of 4097 gives 8192, while 4096 stays 4096.
    return (static_cast<std::size_t>(Length) + PageSize - 1) & ~(PageSize - 1);
}

std::uint8_t* MapBlock(std::int64_t Length)
{
    // One extra huge page guarantees that an aligned start with Length bytes after it lies inside
    // the mapping; the surplus on both sides is unmapped below.
    const auto span = static_cast<std::size_t>(Length + HugePageSize);
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    // A base of 0x300000 rounds up to 0x400000, so for a Length of 2 MiB the 4 MiB span loses 1
    // MiB in front and 1 MiB behind.
    const auto aligned = (base + HugePageSize - 1) & ~static_cast<std::uintptr_t>(HugePageSize - 1);
    const auto head = aligned - base;
    const auto used = MappedLength(Length);
    if (head)
        ::munmap(raw, head);
    if (span - head > used)
        ::munmap(reinterpret_cast<void*>(aligned + used), span - head - used);
    ::madvise(reinterpret_cast<void*>(aligned), used, MADV_HUGEPAGE);
    return reinterpret_cast<std::uint8_t*>(aligned);
}

// Capacity and Mapped must be those the block was obtained with: the extent to unmap is computed
// again from them, and free must not see a mapped block.
void FreeBlock(std::uint8_t* Block, std::int64_t Capacity, bool Mapped) noexcept
{
    if (!Block)
        return;
    if (Mapped)
        ::munmap(Block, MappedLength(Capacity));
    else
        std::free(Block);
}

} // namespace

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() noexcept
{
    FreeBlock(FMemory, FCapacity, FMapped);
    FMemory = nullptr;
    FSize = FCapacity = FPosition = 0;
    FMapped = false;
}

// Grows only, and keeps the contents. The old block is freed after the new one is filled, so a
// throw leaves the stream unchanged.
void TMemoryStream::Reserve(std::int64_t Capacity)
{
    if (Capacity <= FCapacity)
        return;
    if (Capacity > MaxSize)
        throw EStreamError(OutOfStreamMemory);
    const bool mapped = Capacity >= HugePageSize;
    auto* block = mapped ? MapBlock(Capacity) : static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(Capacity)));
    if (!block)
        throw EStreamError(OutOfStreamMemory);
    // An empty stream may have a null FMemory, which memcpy must not be given even for zero bytes.
    if (FSize > 0)
        std::memcpy(block, FMemory, static_cast<std::size_t>(FSize));
    FreeBlock(FMemory, FCapacity, FMapped);
    FMemory = block;
    FCapacity = Capacity;
    FMapped = mapped;
}

void TMemoryStream::LoadFromFile(const String& FileName)
{
    // Non-blocking, so that opening a FIFO cannot wait for a writer.
    TFileHandle file(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file)
        throw EFOpenError(FileName);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        throw EFOpenError(FileName);
    if (!S_ISREG(status.st_mode))
        throw EFOpenError(FileName, "it is not a regular file");
    // A shared advisory lock: refused while another program holds the file
    // under an exclusive one; writers that take no lock are not kept out.
    if (::flock(file.Get(), LOCK_SH | LOCK_NB) != 0)
        throw EFOpenError(FileName);
    const std::int64_t length = status.st_size;
    if (length > MaxSize)
        throw EFOpenError(FileName, "it is 2 GiB or larger, more than this program can repair");

    // The checks above come first, so a refused file leaves the old contents in place. Clearing
    // before reserving avoids holding both blocks at once and copying bytes about to be replaced.
    Clear();
    Reserve(length);
    std::int64_t done = 0;
    while (done < length) {
        const auto got = ::read(file.Get(), FMemory + done, static_cast<std::size_t>(length - done));
        if (got < 0 && errno == EINTR)
            continue;
        // A file that has shrunk since fstat ends early here and is reported as a read error.
        if (got <= 0)
            break;
        done += got;
    }
    if (done < length)
        throw EReadError();
    // Set only after a full read, so a failed one leaves an empty stream.
    FSize = length;
    FPosition = 0;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count)
{
    if (Count <= 0)
        return 0;
    const std::int64_t end = FPosition + Count;
    if (end > MaxSize)
        throw EStreamError(OutOfStreamMemory);
    // Doubling keeps the number of copies low in a run of small writes: from an empty stream 100
    // bytes reserve 4096, and a write ending at 5000 then reserves 8192.
    if (end > FCapacity)
        Reserve(std::min(MaxSize, std::max(end, std::max<std::int64_t>(4096, FCapacity * 2))));
    // Buffer must not point into this stream's own block, which Reserve may just have freed.
    std::memcpy(FMemory + FPosition, Buffer, static_cast<std::size_t>(Count));
    FPosition = end;
    // Overwriting earlier bytes does not shorten the stream.
    FSize = std::max(FSize, end);
    return Count;
}

// ---- TFileStream -----------------------------------------------------------------

namespace {

constexpr std::size_t FileBufferSize = std::size_t{1} << 20;
// Blocks from this size on bypass the buffer: copying them would only cost time.
constexpr std::size_t DirectWriteSize = std::size_t{64} << 10;

} // namespace

TFileStream::TFileStream(const String& FileName, std::uint16_t Mode)
{
    if (Mode != fmCreate)
        throw EFCreateError(FileName, "only create mode is supported");
    TFileHandle file(::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (!file)
        throw EFCreateError(FileName);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        throw EFCreateError(FileName);
    if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode))
        throw EFCreateError(FileName, "it is not a regular file");
    // The lock comes first, so that a file that another program holds locked
    // stays as it is. A device is neither locked nor truncated; nor is an
    // empty file, which the file system would then flush on close.
    if (S_ISREG(status.st_mode)) {
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            throw EFCreateError(FileName);
        if (status.st_size > 0 && ::ftruncate(file.Get(), 0) != 0)
            throw EFCreateError(FileName);
    }
    // Blocking mode returns for the writes; otherwise a device that is not ready could fail one
    // with EAGAIN, which WriteThrough takes as final.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    FBuffer.reserve(FileBufferSize);
    // Released last: if reserve throws, this destructor does not run and the local handle still
    // closes the file.
    FHandle = file.Release();
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0) {
        FlushBuffer();
        ::close(FHandle);
    }
}

void TFileStream::Close()
{
    // A second Close does nothing, even after one that threw.
    if (FHandle < 0)
        return;
    const bool flushed = FlushBuffer();
    // The descriptor is gone whatever close reports, so it is never retried.
    const bool closed = ::close(std::exchange(FHandle, -1)) == 0;
    if (!flushed || !closed)
        throw EWriteError();
}

bool TFileStream::WriteThrough(const std::uint8_t* Data, std::int64_t Count) noexcept
{
    while (Count > 0) {
        const auto put = ::write(FHandle, Data, static_cast<std::size_t>(Count));
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as failure, since retrying without progress might never end.
        if (put <= 0)
            return false;
        Data += put;
        Count -= put;
    }
    return true;
}

bool TFileStream::FlushBuffer() noexcept
{
    if (FFailed)
        return false;
    if (!FBuffer.empty()) {
        FFailed = !WriteThrough(FBuffer.data(), static_cast<std::int64_t>(FBuffer.size()));
        // The bytes are dropped even on failure, as part of them may already be in the file.
        FBuffer.clear();
    }
    return !FFailed;
}

std::int64_t TFileStream::Write(const void* Buffer, std::int64_t Count)
{
    if (Count <= 0 || FFailed || FHandle < 0)
        return 0;
    const auto* data = static_cast<const std::uint8_t*>(Buffer);
    const auto count = static_cast<std::size_t>(Count);
    // Buffered bytes go out before a large block, which keeps the file in order. With 1,000,000
    // bytes waiting, 50,000 more would pass 1,048,576, so the buffer is flushed and then holds
    // just the 50,000.
    if ((count >= DirectWriteSize || FBuffer.size() + count > FileBufferSize) && !FlushBuffer())
        return 0;
    if (count >= DirectWriteSize) {
        if (!WriteThrough(data, Count)) {
            FFailed = true;
            return 0;
        }
    } else {
        FBuffer.insert(FBuffer.end(), data, data + count);
    }
    // Buffered bytes already count as written, so a failure to store them may show only in a later
    // Write or in Close.
    FPosition += Count;
    FSize = std::max(FSize, FPosition);
    return Count;
}
