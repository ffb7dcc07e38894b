// libFuzzer target: every input is salvaged in memory, and the events and the
// rebuilt archive are checked against the tests' reader of rebuilt archives
// and their plain statement of which candidates are kept.
// Any violation traps, so libFuzzer keeps the input as a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include "Classes.h"
#include "EngineSupport.h"
#include "ExpectedTexts.h"
#include "PlainScan.h"
#include "ZipFix.h"
#include "ZipReader.h"

namespace {

using namespace ziptest;

// Inputs are bounded so that their entries always fit the classic end record.
constexpr std::size_t MaxInputSize = std::size_t{1} << 20;

[[noreturn]] void Violation(const char* What)
{
    std::fprintf(stderr, "fuzz-zipfix: %s\n", What);
    __builtin_trap();
}

void Require(bool Holds, const char* What)
{
    if (!Holds)
        Violation(What);
}

// A loop rather than memcmp, which libFuzzer intercepts and traces.
bool SameBytes(const std::uint8_t* A, const std::uint8_t* B, std::size_t Count) noexcept
{
    for (std::size_t i = 0; i < Count; ++i)
        if (A[i] != B[i])
            return false;
    return true;
}

// What the engine writes into each rebuilt archive beyond what the reader
// checks: one disk, a classic end record, our comment, and central headers
// without extra field, comment or attributes.
void CheckRebuiltFields(const RebuiltArchive& Archive)
{
    Require(Archive.DiskNumber == 0 && Archive.DirectoryDisk == 0, "the end record names another disk");
    Require(Archive.DiskEntries == Archive.TotalEntries, "the end record's two counts disagree");
    Require(Archive.TotalEntries > 0 && Archive.TotalEntries < 0xFFFF && !Archive.Zip64,
            "the end record's count is out of range");
    Require(Archive.Comment == expected::ArchiveComment, "the archive comment is not ours");
    for (const auto& entry : Archive.Entries) {
        Require(entry.VersionMadeBy == 0 && entry.HostSystem == 0, "version made by is not 0");
        Require(entry.ExtraFieldLength == 0 && entry.CommentLength == 0, "a central header has extra or comment");
        Require(entry.DiskNumberStart == 0 && entry.InternalAttributes == 0 && entry.ExternalAttributes == 0,
                "disk or attributes are not 0");
        Require(IsUsableName(entry.Name), "a central header has an unusable name");
        Require(entry.CompressedSize <= entry.UncompressedSize, "a kept entry is larger compressed than uncompressed");
    }
}

// The input in a memory stream filled by Write; the rest of its block is
// poisoned, so that a read past the input's last byte is reported.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* Data, std::size_t Size)
    {
        FStream.Write(Data, static_cast<std::int64_t>(Size));
        const void* block = FStream.Memory();
        if (block && __sanitizer_get_ownership(block)) {
            FTail = FStream.Memory() + Size;
            FTailLength = __sanitizer_get_allocated_size(block) - Size;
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

void CheckEvents(const RunResult& Run, const TZipFix& Engine, const PlainOutcome& Expected)
{
    for (const auto& event : Run.Events)
        Require(event.Filename.empty() ? !event.FileInfoIsOK : IsUsableName(event.Filename),
                "an event carries an unusable name");
    Require(Run.Events == Expected.Events, "the events differ from the candidate rules");
    Require(std::all_of(Run.Senders.begin(), Run.Senders.end(), [&](const TObject* s) { return s == &Engine; }),
            "the event's sender is not the engine");
}

void CheckOutput(const RunResult& Run, const PlainOutcome& Expected, const Bytes& Input, std::size_t Base)
{
    const std::size_t kept = Expected.Parts.size();
    Require(Run.Output.size() >= Base &&
                std::all_of(Run.Output.begin(), Run.Output.begin() + static_cast<std::ptrdiff_t>(Base),
                            [](std::uint8_t b) { return b == 0xA5; }),
            "bytes ahead of the stream's position were changed");
    if (kept == 0) {
        Require(Run.Output.size() == Base, "an output was written although no entry was kept");
        return;
    }
    RebuiltArchive archive;
    try {
        archive = ReadRebuiltArchive(Run.Output, Base);
    } catch (const FormatError& e) {
        Violation(e.what());
    }
    CheckRebuiltFields(archive);
    const auto names = KeptNames(Expected.Events);
    Require(archive.Entries.size() == kept, "the archive does not hold every kept entry");
    for (std::size_t i = 0; i < kept; ++i) {
        const auto& part = Expected.Parts[i];
        const Bytes& local = archive.Entries[i].LocalPart;
        Require(archive.Entries[i].Name == names[i], "the archive's names are not the kept ones in order");
        Require(static_cast<std::int64_t>(local.size()) == part.End - part.Start &&
                    SameBytes(local.data(), Input.data() + part.Start, local.size()),
                "a local part differs from its entry's input bytes");
    }
    Require(FirstPartNotSliceOfInput(archive, Input) == archive.Entries.size(),
            "a local part is no slice of the input in order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size > MaxInputSize)
        return 0;
    FuzzInput input(Data, Size);
    TMemoryStream& source = input.Stream();
    const Bytes bytes(Data, Data + Size);
    PlainOutcome expected;
    try {
        expected = PlainScan(bytes);
    } catch (const std::exception& e) {
        Violation(e.what());
    }

    TZipFix engine(nullptr);
    const RunResult first = SalvageStream(engine, source);
    CheckEvents(first, engine, expected);
    CheckOutput(first, expected, bytes, 0);

    TZipFix fresh(nullptr);
    const RunResult second = SalvageStream(fresh, source);
    CheckEvents(second, fresh, expected);
    Require(second.Output == first.Output, "a fresh engine gives another result");

    const RunResult silent = SalvageStream(engine, source, false);
    Require(silent.Events.empty() && silent.Output == first.Output, "a run without handler writes other bytes");

    constexpr std::size_t Prefix = 5;
    const RunResult shifted = SalvageStream(fresh, source, false, Prefix);
    CheckOutput(shifted, expected, bytes, Prefix);
    return 0;
}
