// The salvage engine: rebuilds a damaged zip archive from its local headers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Classes.h"

static_assert(std::endian::native == std::endian::little, "records are copied from little-endian headers");

// The 42 bytes that follow the signature of a central-directory file header;
// bytes 2 to 27 are those at offsets 4 to 29 of a local file header.
#pragma pack(push, 1)
struct TCentralFields {
    std::uint8_t VersionMadeBy;
    std::uint8_t HostSystem;
    std::uint16_t VersionNeeded;
    std::uint16_t Flags;
    std::uint16_t Method;
    std::uint16_t ModTime;
    std::uint16_t ModDate;
    std::uint32_t Crc32;
    std::uint32_t CompressedSize;
    std::uint32_t UncompressedSize;
    std::uint16_t FileNameLength;
    std::uint16_t ExtraFieldLength;
    std::uint16_t CommentLength;
    std::uint16_t DiskNumberStart;
    std::uint16_t InternalAttributes;
    std::uint32_t ExternalAttributes;
    std::uint32_t LocalHeaderOffset;
};
#pragma pack(pop)

static_assert(sizeof(TCentralFields) == 42);
static_assert(offsetof(TCentralFields, VersionMadeBy) == 0);
static_assert(offsetof(TCentralFields, HostSystem) == 1);
static_assert(offsetof(TCentralFields, VersionNeeded) == 2);
static_assert(offsetof(TCentralFields, Flags) == 4);
static_assert(offsetof(TCentralFields, Method) == 6);
static_assert(offsetof(TCentralFields, ModTime) == 8);
static_assert(offsetof(TCentralFields, ModDate) == 10);
static_assert(offsetof(TCentralFields, Crc32) == 12);
static_assert(offsetof(TCentralFields, CompressedSize) == 16);
static_assert(offsetof(TCentralFields, UncompressedSize) == 20);
static_assert(offsetof(TCentralFields, FileNameLength) == 24);
static_assert(offsetof(TCentralFields, ExtraFieldLength) == 26);
static_assert(offsetof(TCentralFields, CommentLength) == 28);
static_assert(offsetof(TCentralFields, DiskNumberStart) == 30);
static_assert(offsetof(TCentralFields, InternalAttributes) == 32);
static_assert(offsetof(TCentralFields, ExternalAttributes) == 34);
static_assert(offsetof(TCentralFields, LocalHeaderOffset) == 38);

// One candidate entry: its central-header fields and its name.
struct TFileInfo : TCentralFields {
    String EntryName;
};
using PFileInfo = TFileInfo*;

// Reports one judged candidate: Filename is valid for the call only.
using TOnFileFoundEvent = std::function<void(TObject* Sender, const String& Filename, bool FileInfoIsOK)>;

class TZipFix : public TComponent {
public:
    using TComponent::TComponent;

    // Salvages the archive in SourceFileName into DestFileName, which is
    // closed last: a close that fails raises EWriteError, as a short write does.
    void FixFile(const String& SourceFileName, const String& DestFileName);
    // Salvages the archive held in Source into Dest from its current position;
    // refuses a Dest that is Source itself. Exhaustion of the heap is
    // reported as EOutOfMemory by both.
    void FixStream(TMemoryStream* Source, TStream* Dest);

    // A copy of the handler, as a property's value is: it stays valid when
    // the event is set again.
    TOnFileFoundEvent OnFileFound() const;
    // A handler may set the event while it runs: the running call goes on
    // with its own handler, and the next candidate goes to the new one.
    void SetOnFileFound(TOnFileFoundEvent Handler);

protected:
    // The entry list: pointers to the kept records in the order found. It owns
    // the records and holds them in blocks of many, so that a record costs no
    // heap block of its own; each record owns its name.
    class TFileList {
    public:
        using const_iterator = std::vector<PFileInfo>::const_iterator;

        std::size_t size() const noexcept { return FItems.size(); }
        bool empty() const noexcept { return FItems.empty(); }
        PFileInfo back() const noexcept { return FItems.back(); }
        const_iterator begin() const noexcept { return FItems.begin(); }
        const_iterator end() const noexcept { return FItems.end(); }

        // A stretch of the input, from Start up to End.
        struct TExtent {
            std::int64_t Start;
            std::int64_t End;
        };
        // The local parts of the listed records in the input, those that lie
        // back to back joined into one extent.
        const std::vector<TExtent>& LocalParts() const noexcept { return FLocalParts; }

        // A cleared record after the listed ones, the same one until Keep lists it.
        TFileInfo& Spare()
        {
            if (FSpare == FBlockEnd)
                return NewBlock();
            static_cast<TCentralFields&>(*FSpare) = TCentralFields{};
            FSpare->EntryName.clear();
            return *FSpare;
        }
        // Lists the record that Spare gave, whose local part is LocalPart.
        void Keep(TExtent LocalPart);

    private:
        TFileInfo& NewBlock();

        std::vector<std::unique_ptr<TFileInfo[]>> FBlocks;
        // The spare record and the end of its block, which is the last one.
        PFileInfo FSpare = nullptr;
        PFileInfo FBlockEnd = nullptr;
        std::vector<PFileInfo> FItems;
        std::vector<TExtent> FLocalParts;
    };

    void InitSkipTables();
    bool FindLocalHeader(std::int32_t& Position) const;
    bool FindDataDescriptor(std::int32_t& Position) const;
    void ScanArchive();
    void WriteArchive();

    const std::uint8_t* FBuffer = nullptr;
    std::int32_t FBufferSize = 0;
    std::unique_ptr<TFileList> FFileList;
    TStream* FOutStream = nullptr;
    // Each call holds a share of the handler it runs, so that setting the
    // event during the call neither frees nor moves that handler.
    std::shared_ptr<const TOnFileFoundEvent> FOnFileFound;
    std::int32_t FHeaderSkip[256] = {};
    std::int32_t FDescriptorSkip[256] = {};

private:
    class TDescriptorIndex;

    // What the kept records take in the rebuilt archive: local parts and
    // central headers, summed by the scan as it keeps them.
    std::int64_t FKeptOutputLength = 0;

    bool FindSignature(std::int32_t& Position, const std::int32_t (&Skip)[256], std::uint32_t Signature,
                       std::int32_t Room) const;
    std::int32_t JudgeCandidate(std::int32_t Start, TDescriptorIndex& Descriptors);
    bool TakeName(TFileInfo& Info, std::int64_t Start) const;
    bool TakeEntryEnd(TFileInfo& Info, std::int64_t Start, TDescriptorIndex& Descriptors,
                      std::int64_t& EntryEnd) const;
    void PrefetchAhead(std::int64_t Start, std::int64_t EntryEnd) const noexcept;
    void ReportCandidate(const String& Filename, bool FileInfoIsOK);
    void ReleaseFileList() noexcept;

    std::int64_t LocalPartLength(const TFileInfo& Info) const;
    void CheckOutputFits(std::int64_t Start) const;
    void WriteBlock(const void* Data, std::int64_t Count);
    void WriteLocalParts();
    void WriteCentralDirectory(std::int64_t LocalPartsStart, std::uint8_t* Gathered, std::size_t Size);
    // Puts the record's central header at Out and returns its length.
    static std::size_t PutCentralHeader(const TFileInfo& Info, std::uint8_t* Out) noexcept;
    void WriteZip64EndRecords(std::uint64_t Count, std::int64_t DirectorySize, std::int64_t DirectoryOffset);
    void WriteEndRecord(std::uint64_t Count, std::int64_t DirectorySize, std::int64_t DirectoryOffset);
};

// The archive comment that closes every rebuilt archive.
const String& ArchiveComment();
