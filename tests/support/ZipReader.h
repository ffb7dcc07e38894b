// An independent reader of the rebuilt archives: local parts back to back,
// then the central directory, optionally the zip64 end record and locator,
// then the end record and the archive comment, with no gap anywhere; each
// local header, and a bit-3 entry's descriptor, agrees with its central
// header. Every inconsistency raises FormatError naming the offset.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZipBuilder.h"

namespace ziptest {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One central file header with the local part that it points at.
struct CentralEntry {
    std::uint64_t HeaderOffset = 0;
    std::uint8_t VersionMadeBy = 0;
    std::uint8_t HostSystem = 0;
    std::uint16_t VersionNeeded = 0;
    std::uint16_t Flags = 0;
    std::uint16_t Method = 0;
    std::uint16_t ModTime = 0;
    std::uint16_t ModDate = 0;
    std::uint32_t Crc32 = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t UncompressedSize = 0;
    std::uint16_t ExtraFieldLength = 0;
    std::uint16_t CommentLength = 0;
    std::uint16_t DiskNumberStart = 0;
    std::uint16_t InternalAttributes = 0;
    std::uint32_t ExternalAttributes = 0;
    std::uint32_t LocalHeaderOffset = 0;
    std::string Name;

    // The local part: header, name, extra field, data and, for a bit-3
    // entry, its 16-byte descriptor.
    Bytes LocalPart;
    std::string LocalName;
    std::uint16_t LocalExtraFieldLength = 0;
};

struct Zip64EndRecords {
    std::uint64_t RecordOffset = 0;
    std::uint64_t RecordSize = 0;
    std::uint16_t VersionMadeBy = 0;
    std::uint16_t VersionNeeded = 0;
    std::uint32_t DiskNumber = 0;
    std::uint32_t DirectoryDisk = 0;
    std::uint64_t DiskEntries = 0;
    std::uint64_t TotalEntries = 0;
    std::uint64_t DirectorySize = 0;
    std::uint64_t DirectoryOffset = 0;
    std::uint32_t LocatorDisk = 0;
    std::uint64_t LocatorRecordOffset = 0;
    std::uint32_t TotalDisks = 0;
};

struct RebuiltArchive {
    std::uint64_t EndRecordOffset = 0;
    std::uint16_t DiskNumber = 0;
    std::uint16_t DirectoryDisk = 0;
    std::uint16_t DiskEntries = 0;
    std::uint16_t TotalEntries = 0;
    std::uint32_t DirectorySize = 0;
    std::uint32_t DirectoryOffset = 0;
    std::uint16_t CommentLength = 0;
    std::string Comment;
    std::optional<Zip64EndRecords> Zip64;
    std::vector<CentralEntry> Entries;
};

// Reads an archive written from offset Start of Output; the bytes before
// Start are not looked at.
RebuiltArchive ReadRebuiltArchive(const Bytes& Output, std::uint64_t Start = 0);

// The first entry whose local part does not stand in Input as it is, in
// order: each no earlier than three bytes before the previous one ends, for
// the scan looks on there after a kept entry. Entries.size() when all do.
std::size_t FirstPartNotSliceOfInput(const RebuiltArchive& Archive, const Bytes& Input);

// Where the local entries of any zip archive end: the start of the central
// directory that its last end record names, taken from the zip64 end record
// when the end record defers to it.
std::uint64_t LocalEntriesEnd(const Bytes& Archive);

} // namespace ziptest
