#include "ZipFix.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#if defined(__SSE2__) && !defined(QUORVANT_PORTABLE_SEARCH)
#define QUORVANT_SSE2_SEARCH
#include <emmintrin.h>
#endif

#include "Product.h"

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t DataDescriptorSignature = 0x08074B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndRecordSignature = 0x06054B50;
constexpr std::uint32_t Zip64EndRecordSignature = 0x06064B50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50;

constexpr std::int64_t LocalHeaderSize = 30;
constexpr std::int64_t DataDescriptorSize = 16;
constexpr std::int64_t CentralHeaderSize = 46;
constexpr std::int64_t EndRecordSize = 22;
constexpr std::int64_t Zip64EndRecordSize = 56;
constexpr std::int64_t Zip64LocatorSize = 20;
constexpr std::int64_t Zip64Records = Zip64EndRecordSize + Zip64LocatorSize;

// A signature is taken only where its record and one byte more lie in the input.
constexpr std::int32_t LocalHeaderRoom = 30;
constexpr std::int32_t DataDescriptorRoom = 16;

constexpr std::uint16_t DataDescriptorFlag = 0x0008;
constexpr std::int64_t MaxNameLength = 80;
constexpr std::uint8_t LowestNameByte = 0x20;
constexpr std::uint64_t MaxClassicEntries = 0xFFFF;
constexpr std::int64_t MaxOutputEnd = std::int64_t{0xFFFFFFFF};
// Central headers gathered for one write at most.
constexpr std::uint64_t GatheredHeaders = 1024;

// Offsets inside the record of the blocks copied from an archive, which
// begin in the archive right after a signature.
constexpr std::size_t SignatureSize = 4;
constexpr std::size_t LocalFieldsOffset = offsetof(TCentralFields, VersionNeeded);
constexpr std::size_t LocalFieldsSize = offsetof(TCentralFields, CommentLength) - LocalFieldsOffset;
constexpr std::size_t DescriptorFieldsOffset = offsetof(TCentralFields, Crc32);
constexpr std::size_t DescriptorFieldsSize = offsetof(TCentralFields, FileNameLength) - DescriptorFieldsOffset;
static_assert(LocalFieldsSize == 26 && DescriptorFieldsSize == 12);

// True when the Count bytes from Start lie within an input of Size bytes,
// Size not negative. A negative Start or Count is a huge one unsigned; with
// a fixed Count, the test of a moving Start is one comparison.
constexpr bool InInput(std::int64_t Start, std::int64_t Count, std::int64_t Size) noexcept
{
    return static_cast<std::uint64_t>(Count) <= static_cast<std::uint64_t>(Size) &&
           static_cast<std::uint64_t>(Start) <= static_cast<std::uint64_t>(Size - Count);
}

std::uint32_t ReadLE32(const std::uint8_t* Data) noexcept
{
    return std::uint32_t{Data[0]} | std::uint32_t{Data[1]} << 8 | std::uint32_t{Data[2]} << 16 |
           std::uint32_t{Data[3]} << 24;
}

// Little-endian fields appended to a fixed-size block.
class TLEBlock {
public:
    explicit TLEBlock(std::uint8_t* Out) noexcept : FOut(Out) {}
    TLEBlock& U16(std::uint64_t Value) noexcept { return Put(Value, 2); }
    TLEBlock& U32(std::uint64_t Value) noexcept { return Put(Value, 4); }
    TLEBlock& U64(std::uint64_t Value) noexcept { return Put(Value, 8); }
    TLEBlock& Bytes(const void* Data, std::size_t Count) noexcept
    {
        std::memcpy(FOut + FLength, Data, Count);
        FLength += Count;
        return *this;
    }
    std::size_t Length() const noexcept { return FLength; }

private:
    TLEBlock& Put(std::uint64_t Value, int Width) noexcept
    {
        for (int i = 0; i < Width; ++i)
            FOut[FLength++] = static_cast<std::uint8_t>(Value >> (8 * i));
        return *this;
    }
    std::uint8_t* FOut;
    std::size_t FLength = 0;
};

String BuildArchiveComment()
{
    using namespace product;
    return String("This zip file was recovered using ") + ProductName + " version " + ProductVersion + "\n" +
           MakerCredit + "\n" + "\n" +
           "Please visit our web site at " + MakerWebAddress + "\n" + "for more great file recovery tools !!\n" + "\n" +
           "Need help?  Contact us at " + SupportAddress;
}

String MissingStreamMessage()
{
    return String(product::ProductTitle) + " Error - Contact " + product::SupportAddress + " for further information";
}

// Looks for a whole 4-byte signature at every offset, 16 offsets a step:
// vectors compare the signature's first and last bytes, and the few offsets
// where both stand are compared whole. It yields the same first match as the
// Horspool walk, which finishes the last offsets, where no whole step fits.
class TWholeSignatureSearch {
public:
    explicit TWholeSignatureSearch(std::uint32_t Signature) noexcept : FSignature(Signature)
    {
#if defined(QUORVANT_SSE2_SEARCH)
        FFirst = _mm_set1_epi8(static_cast<char>(Signature & 0xFF));
        FLast = _mm_set1_epi8(static_cast<char>(Signature >> 24));
#endif
    }

    struct Result {
        std::int64_t At;
        bool Found;
    };

    // The lowest offset from From on where the signature stands, looked for
    // only as far as whole steps lie below Size. Not found: At is the first
    // offset that was not looked at.
    Result First(const std::uint8_t* Buffer, std::int64_t From, std::int64_t Size) const noexcept
    {
        std::int64_t s = From;
#if defined(QUORVANT_SSE2_SEARCH)
        // A step reads the bytes from s to s + 18.
        while (InInput(s, StepOffsets + 3, Size)) {
            unsigned both = BothEndsMatch(Buffer + s);
            while (both != 0) {
                const std::int64_t at = s + std::countr_zero(both);
                if (ReadLE32(Buffer + at) == FSignature)
                    return {at, true};
                both &= both - 1;
            }
            s += StepOffsets;
        }
#else
        (void)Buffer;
        (void)Size;
#endif
        return {s, false};
    }

private:
    [[maybe_unused]] static constexpr std::int64_t StepOffsets = 16;

#if defined(QUORVANT_SSE2_SEARCH)
    // One bit per offset of the step whose first and fourth bytes are the signature's.
    unsigned BothEndsMatch(const std::uint8_t* Step) const noexcept
    {
        const __m128i first = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Step)), FFirst);
        const __m128i last = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Step + 3)), FLast);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first, last)));
    }

    __m128i FFirst;
    __m128i FLast;
#endif
    [[maybe_unused]] std::uint32_t FSignature;
};

} // namespace

const String& ArchiveComment()
{
    static const String comment = BuildArchiveComment();
    return comment;
}

// ---- running a repair ----------------------------------------------------------

void TZipFix::FixFile(const String& SourceFileName, const String& DestFileName)
{
    WithHeap([&] {
        std::error_code error;
        if (std::filesystem::equivalent(SourceFileName, DestFileName, error))
            throw EFCreateError(DestFileName, "it is the file to be repaired");

        TFileStream target(DestFileName, fmCreate);
        TMemoryStream source;
        source.LoadFromFile(SourceFileName);
        FixStream(&source, &target);
        // Last, so that a write error reported only at close fails the repair.
        target.Close();
    });
}

void TZipFix::FixStream(TMemoryStream* Source, TStream* Dest)
{
    if (!Source || !Dest)
        throw Exception(MissingStreamMessage());
    // Writing would grow the block that the scan reads.
    if (Dest == Source)
        throw EStreamError("The source and the target are one stream");

    // Whatever way the run ends, the engine keeps nothing of it.
    struct RunScope {
        TZipFix& Engine;
        ~RunScope()
        {
            Engine.ReleaseFileList();
            Engine.FBuffer = nullptr;
            Engine.FBufferSize = 0;
            Engine.FOutStream = nullptr;
            Engine.FKeptOutputLength = 0;
        }
    };

    WithHeap([&] {
        FBuffer = Source->Memory();
        FBufferSize = static_cast<std::int32_t>(Source->Size());
        FOutStream = Dest;
        RunScope scope{*this};
        FFileList = std::make_unique<TFileList>();
        WriteArchive();
    });
}

void TZipFix::ReleaseFileList() noexcept
{
    FFileList.reset();
}

// ---- entry list ------------------------------------------------------------------

namespace {

// Blocks grow from a few records to this many, 40 KiB: glibc's free merges
// every small block freed before when it takes back one of 64 KiB or more.
constexpr std::size_t FirstRecordBlock = 4;
constexpr std::size_t LargestRecordBlock = 512;

} // namespace

// A block of fresh records, twice as large as the last one up to a limit; its
// first record is the spare one.
TFileInfo& TZipFix::TFileList::NewBlock()
{
    const std::size_t last = FBlocks.empty() ? 0 : static_cast<std::size_t>(FBlockEnd - FBlocks.back().get());
    const std::size_t size = last == 0 ? FirstRecordBlock : std::min(2 * last, LargestRecordBlock);
    FBlocks.push_back(std::make_unique<TFileInfo[]>(size));
    FSpare = FBlocks.back().get();
    FBlockEnd = FSpare + size;
    return *FSpare;
}

void TZipFix::TFileList::Keep(TExtent LocalPart)
{
    if (!FLocalParts.empty() && FLocalParts.back().End == LocalPart.Start)
        FLocalParts.back().End = LocalPart.End;
    else
        FLocalParts.push_back(LocalPart);
    FItems.push_back(FSpare);
    ++FSpare;
}

// ---- signature search ------------------------------------------------------------

void TZipFix::InitSkipTables()
{
    std::fill(std::begin(FHeaderSkip), std::end(FHeaderSkip), 4);
    FHeaderSkip[0x50] = 3;
    FHeaderSkip[0x4B] = 2;
    FHeaderSkip[0x03] = 1;
    FHeaderSkip[0x04] = 0;

    std::fill(std::begin(FDescriptorSkip), std::end(FDescriptorSkip), 4);
    FDescriptorSkip[0x50] = 3;
    FDescriptorSkip[0x4B] = 2;
    FDescriptorSkip[0x07] = 1;
    FDescriptorSkip[0x08] = 0;
}

bool TZipFix::FindLocalHeader(std::int32_t& Position) const
{
    return FindSignature(Position, FHeaderSkip, LocalHeaderSignature, LocalHeaderRoom);
}

bool TZipFix::FindDataDescriptor(std::int32_t& Position) const
{
    return FindSignature(Position, FDescriptorSkip, DataDescriptorSignature, DataDescriptorRoom);
}

// Position names the last byte of the first window on entry and the first
// byte of the signature found on success. The whole-signature search covers
// the input up to its last few offsets, and the Horspool walk the rest.
bool TZipFix::FindSignature(std::int32_t& Position, const std::int32_t (&Skip)[256], std::uint32_t Signature,
                            std::int32_t Room) const
{
    const std::int64_t size = FBufferSize;
    if (!InInput(Position, 1, size))
        return false;
    const std::int64_t from = std::max<std::int32_t>(Position, 3) - 3;
    auto [first, found] = TWholeSignatureSearch(Signature).First(FBuffer, from, size);
    if (!found) {
        // Each look reads the four bytes that end at p.
        std::int64_t p = first + 3;
        while (InInput(p - 3, 4, size) && !found) {
            const std::int32_t step = Skip[FBuffer[p]];
            if (step != 0) {
                p += step;
            } else if (ReadLE32(FBuffer + p - 3) == Signature) {
                first = p - 3;
                found = true;
            } else {
                p += 4;
            }
        }
    }
    // Once an occurrence lacks room, every later one lacks it too.
    if (!found || !InInput(first, std::int64_t{Room} + 1, size)) {
        Position = static_cast<std::int32_t>(size);
        return false;
    }
    Position = static_cast<std::int32_t>(first);
    return true;
}

// ---- candidate scan ------------------------------------------------------------------

// Answers the descriptor searches of one scan as FindDataDescriptor does,
// while its own searches together walk the input only once. It holds every
// descriptor signature with room that begins from the asking candidate's
// start up to FSearchedTo, which only grows: no later candidate starts
// earlier, and each search looks from three bytes before its data start,
// which lies 31 bytes or more after its candidate's start.
class TZipFix::TDescriptorIndex {
public:
    explicit TDescriptorIndex(const TZipFix& Engine) noexcept : FEngine(Engine) {}

    // The first byte of the descriptor that FindDataDescriptor finds from
    // DataStart, or -1 when it finds none.
    std::int64_t Find(std::int64_t CandidateStart, std::int64_t DataStart)
    {
        Forget(CandidateStart);
        const std::int64_t from = DataStart - 3;
        while (FFirst == FFound.size() || FFound.back() < from) {
            if (!InInput(FSearchedTo, 1, FEngine.FBufferSize))
                return -1;
            std::int32_t position = static_cast<std::int32_t>(FSearchedTo + 3);
            if (!FEngine.FindDataDescriptor(position)) {
                FSearchedTo = FEngine.FBufferSize;
                return -1;
            }
            FFound.push_back(position);
            FSearchedTo = std::int64_t{position} + 1;
        }
        return *std::lower_bound(FFound.begin() + static_cast<std::ptrdiff_t>(FFirst), FFound.end(), from);
    }

private:
    // Drops the signatures before Start, which no search of this candidate
    // or a later one reaches.
    void Forget(std::int64_t Start)
    {
        while (FFirst < FFound.size() && FFound[FFirst] < Start)
            ++FFirst;
        if (FFirst > FFound.size() / 2) {
            FFound.erase(FFound.begin(), FFound.begin() + static_cast<std::ptrdiff_t>(FFirst));
            FFirst = 0;
        }
        FSearchedTo = std::max(FSearchedTo, Start);
    }

    const TZipFix& FEngine;
    std::vector<std::int32_t> FFound;
    std::size_t FFirst = 0;
    std::int64_t FSearchedTo = 0;
};

void TZipFix::ScanArchive()
{
    if (FHeaderSkip[0] == 0)
        InitSkipTables();
    TDescriptorIndex descriptors(*this);
    FKeptOutputLength = 0;
    std::int32_t position = 3;
    while (FindLocalHeader(position))
        position = JudgeCandidate(position, descriptors);
}

// Judges the candidate at Start in the list's spare record and returns where
// the next header search begins. A kept record is listed; a given-up one's
// record serves the next candidate.
std::int32_t TZipFix::JudgeCandidate(std::int32_t Start, TDescriptorIndex& Descriptors)
{
    TFileInfo& record = FFileList->Spare();
    // The header search found Start with room for the whole header.
    static_assert(SignatureSize + LocalFieldsSize <= std::size_t{LocalHeaderRoom});
    std::memcpy(reinterpret_cast<std::uint8_t*>(static_cast<TCentralFields*>(&record)) + LocalFieldsOffset,
                FBuffer + Start + SignatureSize, LocalFieldsSize);
    record.LocalHeaderOffset = static_cast<std::uint32_t>(Start);

    std::int64_t entryEnd = 0;
    const bool kept = TakeName(record, Start) && TakeEntryEnd(record, Start, Descriptors, entryEnd) &&
                      InInput(Start, entryEnd - Start, FBufferSize) &&
                      record.CompressedSize <= record.UncompressedSize;
    if (!kept) {
        ReportCandidate(record.EntryName, false);
        return Start + 4;
    }
    const std::int64_t localPartLength = LocalPartLength(record);
    FFileList->Keep({Start, Start + localPartLength});
    FKeptOutputLength += localPartLength + CentralHeaderSize + record.FileNameLength;
    PrefetchAhead(Start, entryEnd);
    ReportCandidate(record.EntryName, true);
    return static_cast<std::int32_t>(entryEnd);
}

// Asks for the header that would begin a few entries on if the next ones were
// as long as this one: each header is otherwise a cache miss that the scan
// waits for.
void TZipFix::PrefetchAhead(std::int64_t Start, std::int64_t EntryEnd) const noexcept
{
    constexpr std::int64_t EntriesAhead = 6;
    const std::int64_t ahead = EntryEnd + (EntryEnd - Start) * EntriesAhead;
    if (InInput(ahead, 64, FBufferSize)) {
        __builtin_prefetch(FBuffer + ahead);
        __builtin_prefetch(FBuffer + ahead + 63);
    }
}

// Copies the candidate's name into the record if it passes the name tests;
// a name that fails them leaves the record's name empty.
bool TZipFix::TakeName(TFileInfo& Info, std::int64_t Start) const
{
    const std::int64_t nameLength = Info.FileNameLength;
    if (nameLength == 0 || nameLength > MaxNameLength)
        return false;
    const std::int64_t nameStart = Start + LocalHeaderSize;
    if (!InInput(nameStart, nameLength, FBufferSize))
        return false;
    const auto* name = FBuffer + nameStart;
    if (std::any_of(name, name + nameLength, [](std::uint8_t Byte) { return Byte < LowestNameByte; }))
        return false;
    Info.EntryName.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameLength));
    return true;
}

// Sets EntryEnd past the entry's data, or past its data descriptor, whose
// values then replace the record's; false when a streamed entry has no
// descriptor at its data's end.
bool TZipFix::TakeEntryEnd(TFileInfo& Info, std::int64_t Start, TDescriptorIndex& Descriptors,
                           std::int64_t& EntryEnd) const
{
    const std::int64_t dataStart = Start + LocalHeaderSize + Info.FileNameLength + Info.ExtraFieldLength;
    if (!(Info.Flags & DataDescriptorFlag)) {
        EntryEnd = dataStart + Info.CompressedSize;
        return true;
    }
    if (!InInput(dataStart, 1, FBufferSize))
        return false;
    const std::int64_t descriptor = Descriptors.Find(Start, dataStart);
    if (descriptor < 0)
        return false;
    // The descriptor search found it with room for the whole descriptor.
    static_assert(SignatureSize + DescriptorFieldsSize <= std::size_t{DataDescriptorRoom});
    std::memcpy(reinterpret_cast<std::uint8_t*>(static_cast<TCentralFields*>(&Info)) + DescriptorFieldsOffset,
                FBuffer + descriptor + SignatureSize, DescriptorFieldsSize);
    EntryEnd = descriptor + DataDescriptorSize;
    return descriptor >= dataStart && descriptor - dataStart == std::int64_t{Info.CompressedSize};
}

void TZipFix::ReportCandidate(const String& Filename, bool FileInfoIsOK)
{
    if (!FOnFileFound)
        return;
    const std::shared_ptr<const TOnFileFoundEvent> handler = FOnFileFound;
    (*handler)(this, Filename, FileInfoIsOK);
}

TOnFileFoundEvent TZipFix::OnFileFound() const
{
    return FOnFileFound ? *FOnFileFound : TOnFileFoundEvent{};
}

void TZipFix::SetOnFileFound(TOnFileFoundEvent Handler)
{
    FOnFileFound = Handler ? std::make_shared<const TOnFileFoundEvent>(std::move(Handler)) : nullptr;
}

// ---- rebuilt archive -------------------------------------------------------------------

std::int64_t TZipFix::LocalPartLength(const TFileInfo& Info) const
{
    std::int64_t length = LocalHeaderSize + Info.FileNameLength + Info.ExtraFieldLength + Info.CompressedSize;
    if (Info.Flags & DataDescriptorFlag)
        length += DataDescriptorSize;
    return length;
}

// Refuses, before the first byte, an archive whose offsets would not fit 32 bits.
void TZipFix::CheckOutputFits(std::int64_t Start) const
{
    std::int64_t end = Start + FKeptOutputLength;
    if (FFileList->size() > MaxClassicEntries)
        end += Zip64Records;
    end += EndRecordSize + static_cast<std::int64_t>(ArchiveComment().size());
    if (end > MaxOutputEnd)
        throw EStreamError("The repaired archive would reach 4 GiB, more than a zip archive of this kind can hold");
}

void TZipFix::WriteBlock(const void* Data, std::int64_t Count)
{
    if (FOutStream->Write(Data, Count) != Count)
        throw EWriteError();
}

void TZipFix::WriteArchive()
{
    ScanArchive();
    const std::uint64_t count = FFileList->size();
    if (count == 0)
        return;
    CheckOutputFits(FOutStream->Position());

    // Taken before the first byte, so that a heap that runs out leaves the target empty.
    const std::size_t gatherSize = static_cast<std::size_t>(std::min<std::uint64_t>(count, GatheredHeaders)) *
                                   static_cast<std::size_t>(CentralHeaderSize + MaxNameLength);
    const auto gathered = std::make_unique_for_overwrite<std::uint8_t[]>(gatherSize);

    const std::int64_t localPartsStart = FOutStream->Position();
    WriteLocalParts();
    const std::int64_t directoryOffset = FOutStream->Position();
    WriteCentralDirectory(localPartsStart, gathered.get(), gatherSize);
    const std::int64_t directorySize = FOutStream->Position() - directoryOffset;
    if (count > MaxClassicEntries)
        WriteZip64EndRecords(count, directorySize, directoryOffset);
    WriteEndRecord(count, directorySize, directoryOffset);
    WriteBlock(ArchiveComment().data(), static_cast<std::int64_t>(ArchiveComment().size()));
}

// Local parts that lie back to back in the input go out in one write; the
// scan kept each only with its whole entry in the input.
void TZipFix::WriteLocalParts()
{
    for (const TFileList::TExtent& part : FFileList->LocalParts())
        WriteBlock(FBuffer + part.Start, part.End - part.Start);
}

// Each record's local part went out at LocalPartsStart after those of the
// records before it; its central header says so, and that no extra field
// follows the name. The headers go out gathered in blocks of Size bytes at
// most, large enough that a file stream hands them on without copying them.
void TZipFix::WriteCentralDirectory(std::int64_t LocalPartsStart, std::uint8_t* Gathered, std::size_t Size)
{
    constexpr auto longestHeader = static_cast<std::size_t>(CentralHeaderSize + MaxNameLength);
    std::int64_t localPart = LocalPartsStart;
    std::size_t length = 0;
    for (const PFileInfo record : *FFileList) {
        const std::int64_t localPartLength = LocalPartLength(*record);
        record->LocalHeaderOffset = static_cast<std::uint32_t>(localPart);
        record->ExtraFieldLength = 0;
        localPart += localPartLength;
        if (length + longestHeader > Size) {
            WriteBlock(Gathered, static_cast<std::int64_t>(length));
            length = 0;
        }
        length += PutCentralHeader(*record, Gathered + length);
    }
    WriteBlock(Gathered, static_cast<std::int64_t>(length));
}

std::size_t TZipFix::PutCentralHeader(const TFileInfo& Info, std::uint8_t* Out) noexcept
{
    return TLEBlock(Out)
        .U32(CentralHeaderSignature)
        .Bytes(static_cast<const TCentralFields*>(&Info), sizeof(TCentralFields))
        .Bytes(Info.EntryName.data(), Info.EntryName.size())
        .Length();
}

void TZipFix::WriteZip64EndRecords(std::uint64_t Count, std::int64_t DirectorySize, std::int64_t DirectoryOffset)
{
    constexpr std::uint16_t Zip64Version = 45;
    const std::int64_t recordOffset = FOutStream->Position();
    std::uint8_t records[Zip64Records];
    const TLEBlock block = TLEBlock(records)
                              .U32(Zip64EndRecordSignature)
                              .U64(Zip64EndRecordSize - 12)
                              .U16(Zip64Version)
                              .U16(Zip64Version)
                              .U32(0)
                              .U32(0)
                              .U64(Count)
                              .U64(Count)
                              .U64(static_cast<std::uint64_t>(DirectorySize))
                              .U64(static_cast<std::uint64_t>(DirectoryOffset))
                              .U32(Zip64LocatorSignature)
                              .U32(0)
                              .U64(static_cast<std::uint64_t>(recordOffset))
                              .U32(1);
    static_assert(sizeof(records) == Zip64EndRecordSize + Zip64LocatorSize);
    WriteBlock(records, static_cast<std::int64_t>(block.Length()));
}

void TZipFix::WriteEndRecord(std::uint64_t Count, std::int64_t DirectorySize, std::int64_t DirectoryOffset)
{
    const std::uint64_t shownCount = std::min(Count, MaxClassicEntries);
    std::uint8_t record[EndRecordSize];
    const TLEBlock block = TLEBlock(record)
                              .U32(EndRecordSignature)
                              .U16(0)
                              .U16(0)
                              .U16(shownCount)
                              .U16(shownCount)
                              .U32(static_cast<std::uint64_t>(DirectorySize))
                              .U32(static_cast<std::uint64_t>(DirectoryOffset))
                              .U16(ArchiveComment().size());
    WriteBlock(record, static_cast<std::int64_t>(block.Length()));
}
