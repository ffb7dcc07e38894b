// libFuzzer target: every input is salvaged in memory, and the events and the
// rebuilt archive are checked against a reader written here from the zip
// format (APPNOTE 4.3) and a plain statement of which candidates are kept.
// Any violation traps, so libFuzzer keeps the input as a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include "Classes.h"
#include "ZipFix.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Inputs are bounded so that their entries always fit the classic end record.
constexpr std::size_t MaxInputSize = std::size_t{1} << 20;

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t DataDescriptorSignature = 0x08074B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndRecordSignature = 0x06054B50;
constexpr std::uint16_t DataDescriptorFlag = 0x0008;
constexpr std::int64_t LocalHeaderSize = 30;
constexpr std::int64_t DescriptorSize = 16;
constexpr std::int64_t CentralHeaderSize = 46;
constexpr std::int64_t EndRecordSize = 22;
constexpr std::int64_t MaxNameLength = 80;
constexpr std::string_view CommentStart = "This zip file was recovered using Quorvant version 1.0\n";

// A loop rather than memcmp, which libFuzzer intercepts and traces.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::int64_t count) noexcept
{
    for (std::int64_t i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

[[noreturn]] void Violation(const char* what)
{
    std::fprintf(stderr, "fuzz-zipfix: %s\n", what);
    __builtin_trap();
}

void Require(bool holds, const char* what)
{
    if (!holds)
        Violation(what);
}

// Little-endian reads that trap instead of leaving the bytes.
class ByteView {
public:
    ByteView(const std::uint8_t* data, std::int64_t size) noexcept : FData(data), FSize(size) {}
    explicit ByteView(const Bytes& bytes) noexcept : ByteView(bytes.data(), static_cast<std::int64_t>(bytes.size())) {}

    std::int64_t Size() const noexcept { return FSize; }
    bool Holds(std::int64_t offset, std::int64_t length) const noexcept
    {
        return offset >= 0 && length >= 0 && offset <= FSize && length <= FSize - offset;
    }
    const std::uint8_t* At(std::int64_t offset, std::int64_t length) const
    {
        Require(Holds(offset, length), "a field lies outside its bytes");
        return FData + offset;
    }
    std::uint32_t U16(std::int64_t offset) const
    {
        const auto* p = At(offset, 2);
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
    }
    std::uint32_t U32(std::int64_t offset) const
    {
        const auto* p = At(offset, 4);
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }
    bool Equal(std::int64_t offset, const ByteView& other, std::int64_t otherOffset, std::int64_t length) const
    {
        return SameBytes(At(offset, length), other.At(otherOffset, length), length);
    }

private:
    const std::uint8_t* FData;
    std::int64_t FSize;
};

bool IsUsableName(std::string_view name)
{
    return !name.empty() && static_cast<std::int64_t>(name.size()) <= MaxNameLength &&
           std::all_of(name.begin(), name.end(), [](char c) { return static_cast<std::uint8_t>(c) >= 0x20; });
}

struct Event {
    String Name;
    bool Kept;
    bool operator==(const Event&) const = default;
};

// One entry as the candidate rules say it must come out: its input bytes.
struct KeptPart {
    std::int64_t Start;
    std::int64_t End;
};

struct Outcome {
    std::vector<Event> Events;
    std::vector<KeptPart> Parts;
};

// For each offset, the first signature that begins there or later and leaves
// Room bytes after its first byte; Size when there is none.
std::vector<std::int64_t> NextSignatures(const ByteView& input, std::uint32_t signature, std::int64_t room)
{
    const std::int64_t size = input.Size();
    std::vector<std::int64_t> next(static_cast<std::size_t>(size + 1), size);
    if (size <= room)
        return next;
    const auto* bytes = input.At(0, size);
    std::uint8_t pattern[4];
    for (int i = 0; i < 4; ++i)
        pattern[i] = static_cast<std::uint8_t>(signature >> (8 * i));
    std::int64_t following = size;
    for (std::int64_t s = size - room - 1; s >= 0; --s) {
        if (SameBytes(bytes + s, pattern, 4))
            following = s;
        next[static_cast<std::size_t>(s)] = following;
    }
    return next;
}

// The candidate rules, one offset after another, without skip tables.
Outcome ExpectedOutcome(const ByteView& input)
{
    const std::int64_t size = input.Size();
    Outcome outcome;
    if (size < 4)
        return outcome;
    const auto nextHeader = NextSignatures(input, LocalHeaderSignature, LocalHeaderSize);
    const auto nextDescriptor = NextSignatures(input, DataDescriptorSignature, DescriptorSize);

    std::int64_t from = 0;
    while (from < size) {
        const std::int64_t s = nextHeader[static_cast<std::size_t>(from)];
        if (s >= size)
            break;
        const std::int64_t n = input.U16(s + 26);
        const std::int64_t m = input.U16(s + 28);
        const std::int64_t flags = input.U16(s + 6);
        auto giveUp = [&](String name) {
            outcome.Events.push_back({std::move(name), false});
            from = s + 4;
        };
        if (n == 0 || n > MaxNameLength || s + LocalHeaderSize + n > size) {
            giveUp({});
            continue;
        }
        const String name(reinterpret_cast<const char*>(input.At(s + LocalHeaderSize, n)), static_cast<std::size_t>(n));
        if (!IsUsableName(name)) {
            giveUp({});
            continue;
        }
        const std::int64_t dataStart = s + LocalHeaderSize + n + m;
        std::int64_t compressed = input.U32(s + 18);
        std::int64_t uncompressed = input.U32(s + 22);
        std::int64_t end = dataStart + compressed;
        if (flags & DataDescriptorFlag) {
            if (dataStart >= size) {
                giveUp(name);
                continue;
            }
            const std::int64_t d = nextDescriptor[static_cast<std::size_t>(dataStart - 3)];
            if (d >= size) {
                giveUp(name);
                continue;
            }
            compressed = input.U32(d + 8);
            uncompressed = input.U32(d + 12);
            end = d + DescriptorSize;
            if (d - dataStart != compressed) {
                giveUp(name);
                continue;
            }
        }
        if (end > size || compressed > uncompressed) {
            giveUp(name);
            continue;
        }
        outcome.Events.push_back({name, true});
        outcome.Parts.push_back({s, end});
        from = end - 3;
    }
    return outcome;
}

// An entry of a rebuilt archive, as its central header and local part say.
struct ReadEntry {
    String Name;
    std::int64_t LocalOffset;
    std::int64_t LocalLength;
};

std::int64_t FindEndRecord(const ByteView& archive)
{
    for (std::int64_t at = archive.Size() - EndRecordSize; at >= 0; --at) {
        if (archive.U32(at) == EndRecordSignature && at + EndRecordSize + archive.U16(at + 20) == archive.Size())
            return at;
    }
    Violation("the output has no end record that ends with its comment");
}

// Checks one local part against its central header; returns its length.
std::int64_t CheckLocalPart(const ByteView& archive, std::int64_t central, std::int64_t local)
{
    Require(archive.U32(local) == LocalHeaderSignature, "a central header points at no local header");
    // Version needed, flags, method, time and date are the same 10 bytes in both.
    Require(archive.Equal(local + 4, archive, central + 6, 10), "local and central header disagree");
    const std::int64_t n = archive.U16(central + 28);
    Require(archive.U16(local + 26) == n, "local and central name length disagree");
    Require(archive.Equal(local + LocalHeaderSize, archive, central + CentralHeaderSize, n), "local and central name disagree");
    const std::int64_t m = archive.U16(local + 28);
    const std::int64_t compressed = archive.U32(central + 20);
    Require(compressed <= archive.U32(central + 24), "a kept entry is larger compressed than uncompressed");
    std::int64_t length = LocalHeaderSize + n + m + compressed;
    if (archive.U16(central + 8) & DataDescriptorFlag) {
        const std::int64_t descriptor = local + length;
        Require(archive.U32(descriptor) == DataDescriptorSignature, "a bit-3 entry lacks its descriptor");
        Require(archive.Equal(descriptor + 4, archive, central + 16, 12), "descriptor and central header disagree");
        length += DescriptorSize;
    } else {
        Require(archive.Equal(local + 14, archive, central + 16, 12), "local and central crc or sizes disagree");
        Require(archive.Holds(local, length), "a local part runs into the end");
    }
    return length;
}

// Reads a rebuilt archive written from offset Base of its stream.
std::vector<ReadEntry> ReadArchive(const ByteView& archive, std::int64_t base)
{
    const std::int64_t end = FindEndRecord(archive);
    Require(archive.U16(end + 4) == 0 && archive.U16(end + 6) == 0, "the end record names another disk");
    const std::int64_t count = archive.U16(end + 8);
    Require(archive.U16(end + 10) == count, "the end record's two counts disagree");
    Require(count > 0 && count < 0xFFFF, "the end record's count is out of range");
    const std::int64_t directorySize = archive.U32(end + 12);
    const std::int64_t directoryOffset = archive.U32(end + 16);
    Require(directoryOffset >= base && directoryOffset + directorySize == end, "the central directory is misplaced");
    const std::int64_t commentLength = archive.U16(end + 20);
    Require(commentLength >= static_cast<std::int64_t>(CommentStart.size()) &&
                SameBytes(archive.At(end + EndRecordSize, commentLength),
                          reinterpret_cast<const std::uint8_t*>(CommentStart.data()),
                          static_cast<std::int64_t>(CommentStart.size())),
            "the archive comment is not ours");

    std::vector<ReadEntry> entries;
    std::int64_t central = directoryOffset;
    std::int64_t nextLocal = base;
    for (std::int64_t i = 0; i < count; ++i) {
        Require(archive.U32(central) == CentralHeaderSignature, "a central header lacks its signature");
        Require(archive.U16(central + 4) == 0, "version made by is not 0");
        const std::int64_t n = archive.U16(central + 28);
        Require(archive.U16(central + 30) == 0 && archive.U16(central + 32) == 0, "a central header has extra or comment");
        Require(archive.U16(central + 34) == 0 && archive.U16(central + 36) == 0 && archive.U32(central + 38) == 0,
                "disk or attributes are not 0");
        const String name(reinterpret_cast<const char*>(archive.At(central + CentralHeaderSize, n)),
                          static_cast<std::size_t>(n));
        Require(IsUsableName(name), "a central header has an unusable name");
        const std::int64_t local = archive.U32(central + 42);
        Require(local == nextLocal, "local parts are not back to back in order");
        const std::int64_t length = CheckLocalPart(archive, central, local);
        entries.push_back({name, local, length});
        nextLocal = local + length;
        central += CentralHeaderSize + n;
    }
    Require(central == end, "the central directory's size is not that of its headers");
    Require(nextLocal == directoryOffset, "the central directory does not follow the last local part");
    return entries;
}

// The local parts, in order, must stand in the input as they are, each
// starting no earlier than three bytes before the previous one ends.
void CheckPartsAreInputSlices(const ByteView& archive, const std::vector<ReadEntry>& entries, const ByteView& input)
{
    const auto* inputBegin = input.At(0, input.Size());
    const auto* inputEnd = inputBegin + input.Size();
    std::int64_t earliest = 0;
    for (const auto& entry : entries) {
        const auto* part = archive.At(entry.LocalOffset, entry.LocalLength);
        const auto* from = inputBegin + std::min(earliest, input.Size());
        const auto* found = std::search(from, inputEnd, part, part + entry.LocalLength);
        Require(found != inputEnd, "a local part is no slice of the input in order");
        earliest = (found - inputBegin) + entry.LocalLength - 3;
    }
}

// The input in a memory stream filled by Write; the rest of its block is
// poisoned, so that a read past the input's last byte is reported.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
    {
        FStream.Write(data, static_cast<std::int64_t>(size));
        const void* block = FStream.Memory();
        if (block && __sanitizer_get_ownership(block)) {
            FTail = FStream.Memory() + size;
            FTailLength = __sanitizer_get_allocated_size(block) - size;
            ASAN_POISON_MEMORY_REGION(FTail, FTailLength);
        }
    }
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;
    ~FuzzInput() { ASAN_UNPOISON_MEMORY_REGION(FTail, FTailLength); }

    TMemoryStream& Stream() noexcept { return FStream; }

private:
    TMemoryStream FStream;
    const std::uint8_t* FTail = nullptr;
    std::size_t FTailLength = 0;
};

struct RunResult {
    std::vector<Event> Events;
    Bytes Output;
};

// One FixStream run into a memory stream that already holds Prefix bytes.
RunResult Salvage(TZipFix& engine, TMemoryStream& source, bool withHandler, std::size_t prefix = 0)
{
    RunResult result;
    if (withHandler) {
        engine.SetOnFileFound([&](TObject* Sender, const String& Filename, bool FileInfoIsOK) {
            Require(Sender == &engine, "the event's sender is not the engine");
            result.Events.push_back({Filename, FileInfoIsOK});
        });
    } else {
        engine.SetOnFileFound(nullptr);
    }
    TMemoryStream output;
    const Bytes head(prefix, 0xA5);
    output.Write(head.data(), static_cast<std::int64_t>(head.size()));
    engine.FixStream(&source, &output);
    result.Output.assign(output.Memory(), output.Memory() + output.Size());
    return result;
}

void CheckEvents(const std::vector<Event>& events, const Outcome& expected)
{
    for (const auto& event : events)
        Require(event.Name.empty() ? !event.Kept : IsUsableName(event.Name), "an event carries an unusable name");
    Require(events == expected.Events, "the events differ from the candidate rules");
}

std::vector<String> KeptNames(const std::vector<Event>& events)
{
    std::vector<String> names;
    for (const auto& event : events)
        if (event.Kept)
            names.push_back(event.Name);
    return names;
}

void CheckOutput(const RunResult& run, const Outcome& expected, const ByteView& input, std::int64_t base)
{
    const std::size_t kept = expected.Parts.size();
    const ByteView archive(run.Output);
    Require(std::all_of(run.Output.begin(), run.Output.begin() + base, [](std::uint8_t b) { return b == 0xA5; }),
            "bytes ahead of the stream's position were changed");
    if (kept == 0) {
        Require(archive.Size() == base, "an output was written although no entry was kept");
        return;
    }
    const auto entries = ReadArchive(archive, base);
    const auto names = KeptNames(expected.Events);
    Require(entries.size() == kept, "the archive does not hold every kept entry");
    for (std::size_t i = 0; i < kept; ++i) {
        const auto& part = expected.Parts[i];
        Require(entries[i].Name == names[i], "the archive's names are not the kept ones in order");
        Require(entries[i].LocalLength == part.End - part.Start &&
                    archive.Equal(entries[i].LocalOffset, input, part.Start, entries[i].LocalLength),
                "a local part differs from its entry's input bytes");
    }
    CheckPartsAreInputSlices(archive, entries, input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > MaxInputSize)
        return 0;
    FuzzInput input(data, size);
    TMemoryStream& source = input.Stream();
    const ByteView bytes(source.Memory(), source.Size());
    const Outcome expected = ExpectedOutcome(bytes);

    TZipFix engine(nullptr);
    const RunResult first = Salvage(engine, source, true);
    CheckEvents(first.Events, expected);
    CheckOutput(first, expected, bytes, 0);

    TZipFix fresh(nullptr);
    const RunResult second = Salvage(fresh, source, true);
    Require(second.Events == first.Events && second.Output == first.Output, "a fresh engine gives another result");

    const RunResult silent = Salvage(engine, source, false);
    Require(silent.Events.empty() && silent.Output == first.Output, "a run without handler writes other bytes");

    constexpr std::size_t Prefix = 5;
    const RunResult shifted = Salvage(fresh, source, false, Prefix);
    CheckOutput(shifted, expected, bytes, Prefix);
    return 0;
}
