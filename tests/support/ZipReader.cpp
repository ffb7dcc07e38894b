/*
 * Reads zip archives back for the tests and throws FormatError, through Fail, at the first
 * departure from the expected layout. ReadRebuiltArchive works from the back: the end record leads
 * to the zip64 records if there are any, then to the central directory, whose entries lead to the
 * local parts. It accepts no gaps, so local parts, directory and end records must follow one
 * another from Start to the end of the output. Cursor carries the position and bounds-checks the
 * field reads. LocalEntriesEnd is looser and finds only where the directory begins, and
 * FirstPartNotSliceOfInput compares the parts read with the input they came from.
 */
#include "ZipReader.h"

#include <algorithm>

namespace ziptest {

namespace {

// Signatures are written as U32 reads them: the bytes 50 4B 03 04 give 0x04034B50.
constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t DataDescriptorSignature = 0x08074B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndRecordSignature = 0x06054B50;
constexpr std::uint32_t Zip64EndRecordSignature = 0x06064B50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50;
// The sizes count the signature but no variable tail, so an end record's comment comes on top of
// the 22 bytes.
constexpr std::uint64_t EndRecordSize = 22;
constexpr std::uint64_t Zip64EndRecordSize = 56;
constexpr std::uint64_t Zip64LocatorSize = 20;

// Being noreturn, it can stand at the end of a function that must return a value.
[[noreturn]] void Fail(const std::string& What, std::uint64_t Offset)
{
    throw FormatError(What + " at offset " + std::to_string(Offset));
}

// Bounds-checked little-endian reads from one byte sequence.
class Cursor {
public:
    // Offset may lie past the end; it is the first read that fails then, not the construction.
    Cursor(const Bytes& Data, std::uint64_t Offset) : FBytes(Data), FOffset(Offset) {}

    std::uint64_t Offset() const noexcept { return FOffset; }

    // Width is 1 to 8. Each byte is widened to 64 bits before the shift, since shifting a plain
    // int by up to 56 would be undefined. The bytes 34 12 give 0x1234. A read that fails leaves
    // the offset where it was.
    std::uint64_t Unsigned(int Width)
    {
        Need(static_cast<std::uint64_t>(Width));
        std::uint64_t value = 0;
        for (int i = 0; i < Width; ++i)
            value |= std::uint64_t{FBytes[FOffset + static_cast<std::uint64_t>(i)]} << (8 * i);
        FOffset += static_cast<std::uint64_t>(Width);
        return value;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
    std::uint64_t U64() { return Unsigned(8); }

    std::string Text(std::uint64_t Count)
    {
        // Must come before the iterators are formed, because Count comes from the file and may
        // point far past the end.
        Need(Count);
        std::string text(FBytes.begin() + static_cast<std::ptrdiff_t>(FOffset),
                         FBytes.begin() + static_cast<std::ptrdiff_t>(FOffset + Count));
        FOffset += Count;
        return text;
    }

    void Skip(std::uint64_t Count)
    {
        Need(Count);
        FOffset += Count;
    }

    void Expect(std::uint32_t Signature, const char* What)
    {
        // U32 moves the offset, so the start is kept for the message.
        const std::uint64_t at = FOffset;
        if (U32() != Signature)
            Fail(std::string("no ") + What + " signature", at);
    }

private:
    void Need(std::uint64_t Count) const
    {
        // Comparing with the bytes left avoids FOffset + Count, which could wrap for a huge Count;
        // the first test keeps the subtraction from wrapping. With 100 bytes and offset 90, a
        // Count of 10 passes and 11 fails.
        if (FOffset > FBytes.size() || Count > FBytes.size() - FOffset)
            Fail("record runs past the end of the output", FOffset);
    }

    // Held by reference, so the bytes must outlive the cursor and stay unchanged in size.
    const Bytes& FBytes;
    std::uint64_t FOffset;
};

std::uint64_t FindEndRecord(const Bytes& Output, std::uint64_t Start)
{
    if (Output.size() < Start + EndRecordSize)
        Fail("output too short for an end record", Start);
    // The test lowers at before the body sees it, so 100 bytes with Start 0 are tried from 78 down
    // to 0 without the unsigned value wrapping inside the loop.
    for (std::uint64_t at = Output.size() - EndRecordSize + 1; at-- > Start;) {
        Cursor cursor(Output, at);
        if (cursor.U32() != EndRecordSignature)
            continue;
        // Passes over the disk numbers, counts, directory size and offset to reach the comment
        // length.
        cursor.Skip(16);
        // Rules out a chance signature, such as one inside the comment: the comment must end
        // exactly with the output. In 222 bytes, a record at 100 needs a comment length of 100.
        if (at + EndRecordSize + cursor.U16() == Output.size())
            return at;
    }
    Fail("no end record whose comment reaches the end of the output", Start);
}

Zip64EndRecords ReadZip64Records(const Bytes& Output, std::uint64_t EndRecordOffset, std::uint64_t Start)
{
    // Also keeps the subtraction below from wrapping and the records from reaching back before
    // Start.
    if (EndRecordOffset < Start + Zip64EndRecordSize + Zip64LocatorSize)
        Fail("no room for the zip64 end record and locator", EndRecordOffset);
    Zip64EndRecords records;
    // Assumes that the record has no extensible data and that both records touch the end record:
    // with that at 1000, the locator is at 980 and the record at 924.
    records.RecordOffset = EndRecordOffset - Zip64LocatorSize - Zip64EndRecordSize;
    Cursor record(Output, records.RecordOffset);
    record.Expect(Zip64EndRecordSignature, "zip64 end record");
    records.RecordSize = record.U64();
    records.VersionMadeBy = record.U16();
    records.VersionNeeded = record.U16();
    records.DiskNumber = record.U32();
    records.DirectoryDisk = record.U32();
    records.DiskEntries = record.U64();
    records.TotalEntries = record.U64();
    records.DirectorySize = record.U64();
    records.DirectoryOffset = record.U64();
    // The fields above use up exactly 56 bytes, so the same cursor now stands at the locator.
    record.Expect(Zip64LocatorSignature, "zip64 end record locator");
    records.LocatorDisk = record.U32();
    // Only recorded here, not compared with RecordOffset.
    records.LocatorRecordOffset = record.U64();
    records.TotalDisks = record.U32();
    return records;
}

// Leaves Directory just after this header, its name, extra field and comment, which is where the
// next header must start.
CentralEntry ReadCentralHeader(Cursor& Directory)
{
    CentralEntry entry;
    entry.HeaderOffset = Directory.Offset();
    Directory.Expect(CentralHeaderSignature, "central file header");
    // The two bytes of one 16-bit field: the version is the low byte and so comes first.
    entry.VersionMadeBy = Directory.U8();
    entry.HostSystem = Directory.U8();
    entry.VersionNeeded = Directory.U16();
    entry.Flags = Directory.U16();
    entry.Method = Directory.U16();
    entry.ModTime = Directory.U16();
    entry.ModDate = Directory.U16();
    entry.Crc32 = Directory.U32();
    entry.CompressedSize = Directory.U32();
    entry.UncompressedSize = Directory.U32();
    const std::uint16_t nameLength = Directory.U16();
    entry.ExtraFieldLength = Directory.U16();
    entry.CommentLength = Directory.U16();
    entry.DiskNumberStart = Directory.U16();
    entry.InternalAttributes = Directory.U16();
    entry.ExternalAttributes = Directory.U32();
    entry.LocalHeaderOffset = Directory.U32();
    entry.Name = Directory.Text(nameLength);
    // Of the extra field and comment only the lengths are kept, but both must be passed over to
    // reach the next header.
    Directory.Skip(entry.ExtraFieldLength);
    Directory.Skip(entry.CommentLength);
    return entry;
}

// The crc-32 and both sizes that follow a signature, checked against the
// central header's.
void ExpectCentralCrcAndSizes(Cursor& Fields, const CentralEntry& Entry, const char* What)
{
    // Local header and descriptor hold these three fields in the same order, so one check serves
    // both. A mismatch is reported at the first of them.
    const std::uint64_t at = Fields.Offset();
    const std::uint32_t crc = Fields.U32();
    const std::uint32_t compressedSize = Fields.U32();
    const std::uint32_t uncompressedSize = Fields.U32();
    if (crc != Entry.Crc32 || compressedSize != Entry.CompressedSize || uncompressedSize != Entry.UncompressedSize)
        Fail(std::string(What) + " crc or sizes differ from the central header's", at);
}

// Reads the local part at the entry's offset and checks it against the
// central header; returns the offset after it.
std::uint64_t ReadLocalPart(const Bytes& Output, CentralEntry& Entry)
{
    // Besides checking, this fills in the entry's LocalExtraFieldLength, LocalName and LocalPart.
    Cursor cursor(Output, Entry.LocalHeaderOffset);
    cursor.Expect(LocalHeaderSignature, "local file header");
    const std::uint16_t versionNeeded = cursor.U16();
    const std::uint16_t flags = cursor.U16();
    const std::uint16_t method = cursor.U16();
    const std::uint16_t modTime = cursor.U16();
    const std::uint16_t modDate = cursor.U16();
    if (versionNeeded != Entry.VersionNeeded || flags != Entry.Flags || method != Entry.Method ||
        modTime != Entry.ModTime || modDate != Entry.ModDate)
        Fail("local header's version, flags, method or time differ from the central header's", Entry.LocalHeaderOffset);
    // The central flags can decide here because the local ones were just found equal.
    const bool streamed = (Entry.Flags & DataDescriptorFlag) != 0;
    // A bit-3 entry's crc and sizes stand in its descriptor.
    if (streamed)
        cursor.Skip(12);
    else
        ExpectCentralCrcAndSizes(cursor, Entry, "local header's");
    // Both branches above pass over 12 bytes, so the cursor is at the name length either way.
    const std::uint16_t nameLength = cursor.U16();
    Entry.LocalExtraFieldLength = cursor.U16();
    Entry.LocalName = cursor.Text(nameLength);
    cursor.Skip(Entry.LocalExtraFieldLength);
    // The size comes from the central header, as a streamed entry's local one is not looked at.
    // The data is skipped without being decompressed or checked against its crc.
    cursor.Skip(Entry.CompressedSize);
    if (streamed) {
        cursor.Expect(DataDescriptorSignature, "data descriptor");
        ExpectCentralCrcAndSizes(cursor, Entry, "data descriptor's");
    }
    if (Entry.LocalName != Entry.Name)
        Fail("local name differs from the central one", Entry.LocalHeaderOffset);
    // Copies everything from the local header to the end of the data or descriptor. The checked
    // reads above have already shown that the range lies inside Output.
    Entry.LocalPart.assign(Output.begin() + static_cast<std::ptrdiff_t>(Entry.LocalHeaderOffset),
                           Output.begin() + static_cast<std::ptrdiff_t>(cursor.Offset()));
    return cursor.Offset();
}

} // namespace

// Offsets in the records count from the beginning of Output, not from Start; Start only says where
// the first local part must be.
RebuiltArchive ReadRebuiltArchive(const Bytes& Output, std::uint64_t Start)
{
    RebuiltArchive archive;
    archive.EndRecordOffset = FindEndRecord(Output, Start);
    Cursor end(Output, archive.EndRecordOffset);
    end.Expect(EndRecordSignature, "end record");
    archive.DiskNumber = end.U16();
    archive.DirectoryDisk = end.U16();
    archive.DiskEntries = end.U16();
    archive.TotalEntries = end.U16();
    archive.DirectorySize = end.U32();
    archive.DirectoryOffset = end.U32();
    archive.CommentLength = end.U16();
    archive.Comment = end.Text(archive.CommentLength);

    // These hold for a plain archive and are replaced below when zip64 records stand before the
    // end record.
    std::uint64_t entryCount = archive.TotalEntries;
    std::uint64_t directoryEnd = archive.EndRecordOffset;
    // A count of 0xFFFF can be a real 65535 as well as the zip64 marker, so the locator's
    // signature decides. The size test keeps the subtraction from wrapping.
    if (archive.TotalEntries == 0xFFFF && archive.EndRecordOffset >= Zip64EndRecordSize + Zip64LocatorSize) {
        Cursor locator(Output, archive.EndRecordOffset - Zip64LocatorSize);
        if (locator.U32() == Zip64LocatorSignature) {
            archive.Zip64 = ReadZip64Records(Output, archive.EndRecordOffset, Start);
            entryCount = archive.Zip64->TotalEntries;
            directoryEnd = archive.Zip64->RecordOffset;
            // Zip64 is accepted for the entry count alone: the directory's offset and size must
            // also stand unchanged in the 32-bit fields.
            if (archive.Zip64->DirectoryOffset != archive.DirectoryOffset ||
                archive.Zip64->DirectorySize != archive.DirectorySize)
                Fail("zip64 end record disagrees with the end record", archive.Zip64->RecordOffset);
        }
    }
    // Widened to 64 bits first, so that two large 32-bit values cannot wrap to a matching sum.
    if (std::uint64_t{archive.DirectoryOffset} + archive.DirectorySize != directoryEnd)
        Fail("central directory does not end where the end records begin", archive.DirectoryOffset);

    Cursor directory(Output, archive.DirectoryOffset);
    // A count larger than the real number of headers ends in a FormatError from the cursor; too
    // small a count is caught by the check after the loop.
    for (std::uint64_t i = 0; i < entryCount; ++i)
        archive.Entries.push_back(ReadCentralHeader(directory));
    if (directory.Offset() != directoryEnd)
        Fail("central directory size does not match its headers", directory.Offset());

    // Each entry must begin where the one before ended, in directory order. With Start 0, a stored
    // "a.txt" of 5 bytes and no extra field takes 30 + 5 + 5 bytes, so the next offset must be 40.
    std::uint64_t next = Start;
    for (auto& entry : archive.Entries) {
        if (entry.LocalHeaderOffset != next)
            Fail("local part not directly after the one before", entry.LocalHeaderOffset);
        next = ReadLocalPart(Output, entry);
    }
    // With no entries, next is still Start, so the directory must begin there.
    if (next != archive.DirectoryOffset)
        Fail("central directory not directly after the local parts", next);
    return archive;
}

// Returns the offset where the central directory begins, without reading the directory or the
// entries.
std::uint64_t LocalEntriesEnd(const Bytes& Archive)
{
    // An archive under 22 bytes starts at 0, skips the loop and fails below. The last signature
    // found wins, with no check of the comment length.
    for (std::uint64_t at = Archive.size() >= EndRecordSize ? Archive.size() - EndRecordSize + 1 : 0; at-- > 0;) {
        Cursor cursor(Archive, at);
        if (cursor.U32() != EndRecordSignature)
            continue;
        // Skips the disk numbers and entry counts, leaving the cursor at the directory size.
        cursor.Skip(8);
        const std::uint64_t directorySize = cursor.U32();
        std::uint64_t offset = cursor.U32();
        // All ones marks an offset kept in the zip64 record, which is used only if a locator
        // stands right before the end record.
        if (offset == 0xFFFFFFFF && at >= Zip64LocatorSize &&
            Cursor(Archive, at - Zip64LocatorSize).U32() == Zip64LocatorSignature) {
            // The 8 bytes are the locator's signature and a disk number; the record's offset
            // follows. Unlike ReadZip64Records, this goes where the locator points instead of
            // assuming the record is adjacent.
            Cursor locator(Archive, at - Zip64LocatorSize + 8);
            Cursor record(Archive, locator.U64());
            record.Expect(Zip64EndRecordSignature, "zip64 end record");
            // With the signature, 44 more bytes lead to byte 48 of the record, the directory
            // offset.
            record.Skip(44);
            offset = record.U64();
        } else if (offset == 0xFFFFFFFF) {
            // Info-ZIP's forced zip64 to a pipe leaves out the zip64 records;
            // the directory then ends at the end record, as Python's zipfile reckons.
            if (directorySize > at)
                Fail("central directory larger than what precedes the end record", at);
            // An end record at 500 with a directory size of 100 puts the directory at 400.
            offset = at - directorySize;
        }
        // Equality is allowed, as an empty directory begins at the end record itself.
        if (offset > at)
            Fail("end record names a central directory after itself", at);
        return offset;
    }
    Fail("no end record", 0);
}

// Returns the index of the first entry whose local part is not found in Input in order, or the
// number of entries when all are found.
std::size_t FirstPartNotSliceOfInput(const RebuiltArchive& Archive, const Bytes& Input)
{
    // A part may start up to three bytes before the end of the one before it, matching PlainScan,
    // which goes on from end - 3 after a kept entry.
    constexpr std::size_t Overlap = 3;
    std::size_t earliest = 0;
    for (std::size_t i = 0; i < Archive.Entries.size(); ++i) {
        const Bytes& part = Archive.Entries[i].LocalPart;
        const auto from = Input.begin() + static_cast<std::ptrdiff_t>(std::min(earliest, Input.size()));
        // Taking the earliest match leaves the most input for later parts, so a failure is not
        // caused by an unlucky choice among repeated bytes.
        const auto found = std::search(from, Input.end(), part.begin(), part.end());
        if (found == Input.end() || part.size() < Overlap)
            return i;
        // A 40-byte part found at 100 lets the next search begin at 137. The size test above keeps
        // the subtraction from moving the search back before the part's own start.
        earliest = static_cast<std::size_t>(found - Input.begin()) + part.size() - Overlap;
    }
    return Archive.Entries.size();
}

} // namespace ziptest
