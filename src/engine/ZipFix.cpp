#include "ZipFix.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#if defined(__SSE2__)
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

// A search for a signature at s needs s + room < size.
constexpr std::int32_t LocalHeaderRoom = 30;
constexpr std::int32_t DataDescriptorRoom = 16;

constexpr std::uint16_t DataDescriptorFlag = 0x0008;
constexpr std::int64_t MaxNameLength = 80;
constexpr std::uint8_t LowestNameByte = 0x20;
constexpr std::uint64_t MaxClassicEntries = 0xFFFF;
constexpr std::int64_t MaxOutputEnd = std::int64_t{0xFFFFFFFF};

// Offsets inside the record of the blocks copied from an archive.
constexpr std::size_t LocalFieldsOffset = offsetof(TCentralFields, VersionNeeded);
constexpr std::size_t LocalFieldsSize = offsetof(TCentralFields, CommentLength) - LocalFieldsOffset;
constexpr std::size_t DescriptorFieldsOffset = offsetof(TCentralFields, Crc32);
constexpr std::size_t DescriptorFieldsSize = offsetof(TCentralFields, FileNameLength) - DescriptorFieldsOffset;
static_assert(LocalFieldsSize == 26 && DescriptorFieldsSize == 12);

std::uint32_t ReadLE32(const std::uint8_t* p) noexcept
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Little-endian fields appended to a fixed-size block.
class LEBlock {
public:
    explicit LEBlock(std::uint8_t* out) noexcept : FOut(out) {}
    LEBlock& U16(std::uint64_t v) noexcept { return Put(v, 2); }
    LEBlock& U32(std::uint64_t v) noexcept { return Put(v, 4); }
    LEBlock& U64(std::uint64_t v) noexcept { return Put(v, 8); }
    LEBlock& Bytes(const void* data, std::size_t count) noexcept
    {
        std::memcpy(FOut + FLength, data, count);
        FLength += count;
        return *this;
    }
    std::size_t Length() const noexcept { return FLength; }

private:
    LEBlock& Put(std::uint64_t v, int width) noexcept
    {
        for (int i = 0; i < width; ++i)
            FOut[FLength++] = static_cast<std::uint8_t>(v >> (8 * i));
        return *this;
    }
    std::uint8_t* FOut;
    std::size_t FLength = 0;
};

String BuildArchiveComment()
{
    using namespace product;
    return String("This zip file was recovered using Quorvant version 1.0\n") + MakerCredit + "\n" + "\n" +
           "Please visit our web site at " + MakerWebAddress + "\n" + "for more great file recovery tools !!\n" + "\n" +
           "Need help?  Contact us at " + SupportAddress;
}

String MissingStreamMessage()
{
    return String(product::ProductTitle) + " Error - Contact " + product::SupportAddress + " for further information";
}

// Carries the Horspool walk over stretches in which every examined byte is
// absent from the signature: their table entry is 4, so the walk only steps
// on by 4 there. The result is the byte at which the walk first meets one of
// the signature's bytes, or the end.
class SkipRun {
public:
    explicit SkipRun(std::uint32_t Signature) noexcept
    {
        for (int i = 0; i < 4; ++i)
            FBytes[i] = static_cast<std::uint8_t>(Signature >> (8 * i));
#if defined(__SSE2__)
        for (int i = 0; i < 4; ++i)
            FVectors[i] = _mm_set1_epi8(static_cast<char>(FBytes[i]));
#endif
    }

    std::int64_t Advance(const std::uint8_t* Buffer, std::int64_t p, std::int64_t Size) const noexcept
    {
#if defined(__SSE2__)
        // Sixteen examined bytes at once: p, p + 4, ..., p + 60.
        while (p + 64 <= Size) {
            const unsigned met = SignatureBytesAmong(ExaminedBytes(Buffer + p));
            if (met != 0)
                return p + 4 * std::countr_zero(met);
            p += 64;
        }
#endif
        while (p < Size && !IsSignatureByte(Buffer[p]))
            p += 4;
        return p;
    }

private:
#if defined(__SSE2__)
    // The first byte of each of the sixteen 4-byte groups from Block on.
    static __m128i ExaminedBytes(const std::uint8_t* Block) noexcept
    {
        const __m128i low = _mm_set1_epi32(0xFF);
        const auto group = [&](int i) {
            return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + 16 * i)), low);
        };
        return _mm_packus_epi16(_mm_packs_epi32(group(0), group(1)), _mm_packs_epi32(group(2), group(3)));
    }

    // One bit per byte of Bytes that is one of the signature's.
    unsigned SignatureBytesAmong(__m128i Bytes) const noexcept
    {
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(Bytes, FVectors[0]), _mm_cmpeq_epi8(Bytes, FVectors[1])),
                                          _mm_or_si128(_mm_cmpeq_epi8(Bytes, FVectors[2]), _mm_cmpeq_epi8(Bytes, FVectors[3])));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }
#endif

    bool IsSignatureByte(std::uint8_t b) const noexcept
    {
        return b == FBytes[0] || b == FBytes[1] || b == FBytes[2] || b == FBytes[3];
    }

    std::uint8_t FBytes[4];
#if defined(__SSE2__)
    __m128i FVectors[4];
#endif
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
        RunStream(&source, &target);
        target.Flush();
    });
}

void TZipFix::FixStream(TMemoryStream* Source, TStream* Dest)
{
    WithHeap([&] { RunStream(Source, Dest); });
}

void TZipFix::RunStream(TMemoryStream* Source, TStream* Dest)
{
    if (!Source || !Dest)
        throw Exception(MissingStreamMessage());

    // Whatever way the run ends, the engine keeps nothing of it.
    struct RunScope {
        TZipFix& Engine;
        ~RunScope()
        {
            Engine.ReleaseFileList();
            Engine.FBuffer = nullptr;
            Engine.FBufferSize = 0;
            Engine.FOutStream = nullptr;
        }
    };

    FBuffer = Source->Memory();
    FBufferSize = static_cast<std::int32_t>(Source->Size());
    FOutStream = Dest;
    RunScope scope{*this};
    FFileList = std::make_unique<TFileList>();
    WriteArchive();
}

void TZipFix::ReleaseFileList() noexcept
{
    if (!FFileList)
        return;
    for (auto& record : *FFileList)
        record.reset();
    FFileList.reset();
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

// Horspool search: Position names the last byte of the first window on entry
// and the first byte of the signature found on success.
bool TZipFix::FindSignature(std::int32_t& Position, const std::int32_t (&Skip)[256], std::uint32_t Signature,
                            std::int32_t Room) const
{
    const std::int64_t size = FBufferSize;
    const SkipRun skipRun(Signature);
    std::int64_t p = std::max<std::int32_t>(Position, 3);
    while (p < size) {
        p = skipRun.Advance(FBuffer, p, size);
        if (p >= size)
            break;
        const std::int32_t step = Skip[FBuffer[p]];
        if (step != 0) {
            p += step;
            continue;
        }
        p -= 3;
        if (ReadLE32(FBuffer + p) == Signature && p + Room < size) {
            Position = static_cast<std::int32_t>(p);
            return true;
        }
        p += 7;
    }
    if (Position < size)
        Position = static_cast<std::int32_t>(std::min<std::int64_t>(p, std::numeric_limits<std::int32_t>::max()));
    return false;
}

// ---- candidate scan ------------------------------------------------------------------

void TZipFix::ScanArchive()
{
    if (FHeaderSkip[0] == 0)
        InitSkipTables();
    std::int32_t position = 3;
    while (FindLocalHeader(position))
        position = JudgeCandidate(position);
}

// Judges the candidate at Start and returns where the next header search begins.
std::int32_t TZipFix::JudgeCandidate(std::int32_t Start)
{
    auto record = std::make_unique<TFileInfo>();
    std::memcpy(reinterpret_cast<std::uint8_t*>(static_cast<TCentralFields*>(record.get())) + LocalFieldsOffset,
                FBuffer + Start + 4, LocalFieldsSize);
    record->LocalHeaderOffset = static_cast<std::uint32_t>(Start);

    std::int64_t entryEnd = 0;
    if (!PassesTests(*record, Start, entryEnd)) {
        ReportCandidate(record->EntryName, false);
        return Start + 4;
    }
    FFileList->push_back(std::move(record));
    ReportCandidate(FFileList->back()->EntryName, true);
    return static_cast<std::int32_t>(entryEnd);
}

bool TZipFix::PassesTests(TFileInfo& Info, std::int64_t Start, std::int64_t& EntryEnd) const
{
    const std::int64_t nameLength = Info.FileNameLength;
    if (nameLength == 0 || nameLength > MaxNameLength)
        return false;
    const std::int64_t nameStart = Start + LocalHeaderSize;
    if (nameStart + nameLength > FBufferSize)
        return false;

    const auto* name = FBuffer + nameStart;
    Info.EntryName.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameLength));
    if (std::any_of(name, name + nameLength, [](std::uint8_t b) { return b < LowestNameByte; })) {
        Info.EntryName.clear();
        return false;
    }

    const std::int64_t dataStart = nameStart + nameLength + Info.ExtraFieldLength;
    if (Info.Flags & DataDescriptorFlag) {
        if (dataStart >= FBufferSize)
            return false;
        std::int32_t descriptor = static_cast<std::int32_t>(dataStart);
        if (!FindDataDescriptor(descriptor))
            return false;
        std::memcpy(reinterpret_cast<std::uint8_t*>(static_cast<TCentralFields*>(&Info)) + DescriptorFieldsOffset,
                    FBuffer + descriptor + 4, DescriptorFieldsSize);
        EntryEnd = std::int64_t{descriptor} + DataDescriptorSize;
        if (descriptor < dataStart || descriptor - dataStart != std::int64_t{Info.CompressedSize})
            return false;
    } else {
        EntryEnd = dataStart + Info.CompressedSize;
    }
    if (EntryEnd > FBufferSize)
        return false;
    return Info.CompressedSize <= Info.UncompressedSize;
}

void TZipFix::ReportCandidate(const String& Filename, bool FileInfoIsOK)
{
    if (!FOnFileFound)
        return;
    // A copy, so that a handler may change or clear the event while it runs.
    const TOnFileFoundEvent handler = FOnFileFound;
    handler(this, Filename, FileInfoIsOK);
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
    std::int64_t end = Start;
    for (const auto& record : *FFileList)
        end += LocalPartLength(*record) + CentralHeaderSize + record->FileNameLength;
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

    for (auto& record : *FFileList)
        WriteLocalPart(*record);
    const std::int64_t directoryOffset = FOutStream->Position();
    for (const auto& record : *FFileList)
        WriteCentralHeader(*record);
    const std::int64_t directorySize = FOutStream->Position() - directoryOffset;
    if (count > MaxClassicEntries)
        WriteZip64EndRecords(count, directorySize, directoryOffset);
    WriteEndRecord(count, directorySize, directoryOffset);
    WriteBlock(ArchiveComment().data(), static_cast<std::int64_t>(ArchiveComment().size()));
}

void TZipFix::WriteLocalPart(TFileInfo& Info)
{
    const std::int64_t start = Info.LocalHeaderOffset;
    Info.LocalHeaderOffset = static_cast<std::uint32_t>(FOutStream->Position());
    WriteBlock(FBuffer + start, LocalPartLength(Info));
    Info.ExtraFieldLength = 0;
}

void TZipFix::WriteCentralHeader(const TFileInfo& Info)
{
    std::uint8_t header[CentralHeaderSize + MaxNameLength];
    const LEBlock block = LEBlock(header)
                              .U32(CentralHeaderSignature)
                              .Bytes(static_cast<const TCentralFields*>(&Info), sizeof(TCentralFields))
                              .Bytes(Info.EntryName.data(), Info.EntryName.size());
    WriteBlock(header, static_cast<std::int64_t>(block.Length()));
}

void TZipFix::WriteZip64EndRecords(std::uint64_t Count, std::int64_t DirectorySize, std::int64_t DirectoryOffset)
{
    constexpr std::uint16_t Zip64Version = 45;
    const std::int64_t recordOffset = FOutStream->Position();
    std::uint8_t records[Zip64Records];
    const LEBlock block = LEBlock(records)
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
    const LEBlock block = LEBlock(record)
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
