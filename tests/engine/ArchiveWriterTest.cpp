// The rebuilt archive: local parts copied unchanged, central directory from
// the records, end record and comment.
#include <gtest/gtest.h>

#include "EngineSupport.h"
#include "ExpectedTexts.h"
#include "ZipReader.h"

namespace ziptest {
namespace {

// Copies the bytes from From up to, but not including, To. The caller must keep From <= To <=
// Whole.size(), as nothing is checked here.
Bytes Slice(const Bytes& Whole, std::size_t From, std::size_t To)
{
    return Bytes(Whole.begin() + static_cast<std::ptrdiff_t>(From), Whole.begin() + static_cast<std::ptrdiff_t>(To));
}

TEST(ArchiveComment, IsTheSevenFixedLinesJoinedByLineFeeds)
{
    EXPECT_EQ(ArchiveComment(), expected::ArchiveComment);
}

// One stored entry, n = 5, c = 5: every byte of the output.
TEST(ArchiveWriter, OneEntryGivesExactlyLocalPartCentralHeaderEndRecordAndComment)
{
    LocalHeader header = StoredHeader("a.txt", ToBytes("hello"));
    // Version, time and date get values that differ from each other and from zero, so a field that
    // is left out or swapped in the central header shows up.
    header.VersionNeeded = 10;
    header.ModTime = 0x6B3C;
    header.ModDate = 0x5A21;
    ZipBuilder input;
    input.Header(header).Data("hello");

    const std::string& comment = ArchiveComment();
    const auto commentLength = static_cast<std::uint16_t>(comment.size());
    ZipBuilder expected;
    // The input is nothing but one local part, 30 + 5 + 5 = 40 bytes, and must come out unchanged
    // as the start of the output.
    expected.Raw(input.Result());
    // The central header's signature, then two zero bytes for the version made by. The next two
    // lines follow the ZIP field order: version needed to CRC and sizes, then the lengths,
    // attributes and local offset, and the name.
    expected.Raw({0x50, 0x4B, 0x01, 0x02, 0x00, 0x00});
    expected.U16(10).U16(0).U16(0).U16(0x6B3C).U16(0x5A21).U32(Crc32(ToBytes("hello"))).U32(5).U32(5);
    expected.U16(5).U16(0).U16(0).U16(0).U16(0).U32(0).U32(0).Data("a.txt");
    // End record in little-endian order: both disk numbers 0, one entry on this disk and in total,
    // directory size 0x33 = 46 + 5 = 51, directory offset 0x28 = 40, the length of the local part.
    expected.Raw({0x50, 0x4B, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x33, 0x00, 0x00, 0x00,
                  0x28, 0x00, 0x00, 0x00});
    expected.U16(commentLength).Data(comment);

    const RunResult run = Salvage(input.Result());
    EXPECT_EQ(run.Output, expected.Result());
    // 98 is the sum of the fixed parts: 30 for the local header, 46 for the central header and 22
    // for the end record. The name is stored twice and the data once.
    EXPECT_EQ(run.Output.size(), 98u + 2 * 5 + 5 + commentLength);
}

TEST(ArchiveWriter, CommentLengthFieldCountsTheBytesAfterTheEndRecordWhichEndWithTheSupportAddress)
{
    ZipBuilder input;
    input.StoredEntry("x", "1").StoredEntry("y", "22");
    const RunResult run = Salvage(input.Result());
    const RebuiltArchive archive = ReadRebuiltArchive(run.Output);
    // 22 is the length of the end record without its comment, so the right side is what really
    // follows it up to the end of the output.
    EXPECT_EQ(archive.CommentLength, run.Output.size() - archive.EndRecordOffset - 22);
    EXPECT_EQ(archive.Comment, ArchiveComment());
    const std::string support = expected::SupportAddress;
    EXPECT_EQ(ToString(Slice(run.Output, run.Output.size() - support.size(), run.Output.size())), support);
}

TEST(ArchiveWriter, ExtraFieldStaysInTheLocalPartAndShiftsLaterOffsets)
{
    // A well-formed extra field of nine bytes: a two-byte tag, the length 5 and five bytes of
    // data.
    const Bytes extra{'U', 'T', 0x05, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44};
    // Builds the same two entries with or without the extra field, so a difference between the two
    // results can come only from that field.
    const auto build = [](const Bytes& firstExtra) {
        LocalHeader first = StoredHeader("first", ToBytes("data1"));
        first.Extra = firstExtra;
        ZipBuilder b;
        b.Header(first).Data("data1").StoredEntry("second", "data22");
        return b.Result();
    };
    const Bytes withExtra = build(extra);
    const RebuiltArchive plain = ReadRebuiltArchive(Salvage(build({})).Output);
    const RebuiltArchive archive = ReadRebuiltArchive(Salvage(withExtra).Output);

    ASSERT_EQ(archive.Entries.size(), 2u);
    const CentralEntry& first = archive.Entries[0];
    // The part is 30 + 5 + 9 + 5 = 49 bytes long, against 40 without the field, so the second
    // entry and the directory move by 9. The directory keeps its size because the central header
    // does not repeat the field.
    EXPECT_EQ(first.LocalPart, Slice(withExtra, 0, 30 + 5 + extra.size() + 5));
    EXPECT_EQ(first.LocalExtraFieldLength, extra.size());
    EXPECT_EQ(first.ExtraFieldLength, 0);
    EXPECT_EQ(archive.Entries[1].LocalHeaderOffset, plain.Entries[1].LocalHeaderOffset + extra.size());
    EXPECT_EQ(archive.DirectoryOffset, plain.DirectoryOffset + extra.size());
    EXPECT_EQ(archive.DirectorySize, plain.DirectorySize);
}

TEST(ArchiveWriter, Bit3EntryKeepsItsDescriptorAndHeaderWhileTheCentralHeaderTakesTheDescriptorValues)
{
    LocalHeader streamed;
    streamed.Name = "s.txt";
    streamed.Flags = DataDescriptorFlag | 0x0800;
    streamed.Method = Deflated;
    // The CRC and sizes in the local header disagree with the descriptor on purpose. They must
    // stay as they are in the copied part and must not reach the central header.
    streamed.Crc32 = 0x0BADF00D;
    streamed.CompressedSize = 0;
    streamed.UncompressedSize = 0xFFFF;
    ZipBuilder input;
    // The descriptor's CRC and its size 40 are simply set, not computed from "zzzzz". The test
    // relies on the entry being kept all the same and on the values being carried over.
    input.Header(streamed).Data("zzzzz").Descriptor(0x12345678, 5, 40).StoredEntry("after", "1");
    const Bytes bytes = input.Result();

    const RebuiltArchive archive = ReadRebuiltArchive(Salvage(bytes).Output);
    ASSERT_EQ(archive.Entries.size(), 2u);
    const CentralEntry& entry = archive.Entries[0];
    // 30 for the header, 5 for the name, 5 for the data and 16 for the descriptor with its
    // signature give 56. The second entry adds 30 + 5 + 1, which puts the directory at 92.
    const std::size_t partLength = 30 + 5 + 5 + 16;
    EXPECT_EQ(entry.LocalPart, Slice(bytes, 0, partLength));
    EXPECT_EQ(entry.Flags, DataDescriptorFlag | 0x0800);
    EXPECT_EQ(entry.Method, Deflated);
    EXPECT_EQ(entry.Crc32, 0x12345678u);
    EXPECT_EQ(entry.CompressedSize, 5u);
    EXPECT_EQ(entry.UncompressedSize, 40u);
    EXPECT_EQ(archive.Entries[1].LocalHeaderOffset, partLength);
    EXPECT_EQ(archive.DirectoryOffset, partLength + 30 + 5 + 1);
}

TEST(ArchiveWriter, NonAsciiNameAndFlagsAreCarriedByteForByte)
{
    // These bytes are not valid UTF-8, although flag 0x0800 set below declares the name to be. A
    // conversion anywhere on the way would change them.
    const std::string name = "\xC4\xE9\x80\xFF caf\xE9.txt";
    LocalHeader header = StoredHeader(name, ToBytes("x"));
    header.Flags = 0x0800;
    ZipBuilder input;
    input.Header(header).Data("x");
    const RunResult run = Salvage(input.Result());
    EXPECT_EQ(run.Events, (std::vector<Event>{{name, true}}));
    const RebuiltArchive archive = ReadRebuiltArchive(run.Output);
    ASSERT_EQ(archive.Entries.size(), 1u);
    EXPECT_EQ(archive.Entries[0].Name, name);
    EXPECT_EQ(archive.Entries[0].LocalName, name);
    EXPECT_EQ(archive.Entries[0].Flags, 0x0800);
}

TEST(ArchiveWriter, EveryCentralHeaderHoldsZeroesWhereTheRecordsDo)
{
    ZipBuilder input;
    // The streamed entry in the middle makes the check cover records filled from a descriptor as
    // well as from a local header.
    input.StoredEntry("one", "1").StreamedEntry("two", "22").StoredEntry("three", "333");
    const RebuiltArchive archive = ReadRebuiltArchive(Salvage(input.Result()).Output);
    ASSERT_EQ(archive.Entries.size(), 3u);
    for (const CentralEntry& entry : archive.Entries) {
        SCOPED_TRACE(entry.Name);
        EXPECT_EQ(entry.VersionMadeBy, 0);
        EXPECT_EQ(entry.HostSystem, 0);
        EXPECT_EQ(entry.ExtraFieldLength, 0);
        EXPECT_EQ(entry.CommentLength, 0);
        EXPECT_EQ(entry.DiskNumberStart, 0);
        EXPECT_EQ(entry.InternalAttributes, 0);
        EXPECT_EQ(entry.ExternalAttributes, 0u);
    }
    EXPECT_EQ(archive.DiskNumber, 0);
    EXPECT_EQ(archive.DirectoryDisk, 0);
    EXPECT_EQ(archive.DiskEntries, 3);
    EXPECT_EQ(archive.TotalEntries, 3);
    EXPECT_FALSE(archive.Zip64.has_value());
}

TEST(ArchiveWriter, OverlappingEntriesAreEachCopiedWhole)
{
    // The first entry's data ends three bytes into the second's header.
    ZipBuilder input;
    // The header claims six bytes but only "abc" is written. The other three, P, K and 3, are the
    // start of the next entry's signature, so size and CRC still fit the data.
    input.Header(StoredHeader("one", ToBytes("abcPK\x03"))).Data("abc");
    const std::size_t second = input.Size();
    input.StoredEntry("two", "2");
    const Bytes bytes = input.Result();

    const RebuiltArchive archive = ReadRebuiltArchive(Salvage(bytes).Output);
    ASSERT_EQ(archive.Entries.size(), 2u);
    // second is 30 + 3 + 3 = 36, so the first part covers bytes 0 to 38. The three shared bytes
    // are written twice, and the second part therefore starts at 39 in the output.
    EXPECT_EQ(archive.Entries[0].LocalPart, Slice(bytes, 0, second + 3));
    EXPECT_EQ(archive.Entries[1].LocalPart, Slice(bytes, second, bytes.size()));
    EXPECT_EQ(archive.Entries[1].LocalHeaderOffset, second + 3);
}

TEST(ArchiveWriter, DuplicateNamesAreBothWrittenInListOrder)
{
    ZipBuilder input;
    input.StoredEntry("same", "first").StoredEntry("same", "second!");
    const Bytes bytes = input.Result();
    const RebuiltArchive archive = ReadRebuiltArchive(Salvage(bytes).Output);
    ASSERT_EQ(archive.Entries.size(), 2u);
    EXPECT_EQ(archive.Entries[0].Name, "same");
    EXPECT_EQ(archive.Entries[1].Name, "same");
    // 39 is 30 for the header, 4 for the name and 5 for the data of the first entry.
    EXPECT_EQ(archive.Entries[0].LocalPart, Slice(bytes, 0, 39));
    EXPECT_EQ(archive.Entries[1].LocalPart, Slice(bytes, 39, bytes.size()));
    EXPECT_EQ(archive.Entries[0].CompressedSize, 5u);
    EXPECT_EQ(archive.Entries[1].CompressedSize, 7u);
}

TEST(ArchiveWriter, WritesFromTheStreamsPositionAndCountsOffsetsFromItsStart)
{
    ZipBuilder input;
    input.StoredEntry("one", "1").StreamedEntry("two", "22").StoredEntry("three", "333");
    const Bytes plainOutput = Salvage(input.Result()).Output;
    const RebuiltArchive plain = ReadRebuiltArchive(plainOutput);

    const Bytes prefix = ToBytes("seventeen bytes!!");
    TZipFix engine(nullptr);
    TMemoryStream source;
    TMemoryStream target;
    LoadBytes(source, input.Result());
    // The target already holds 17 bytes and is positioned behind them. The engine must leave them
    // alone, and its offsets must count them: the first entry gets offset 17, not 0.
    LoadBytes(target, prefix);
    engine.FixStream(&source, &target);
    const Bytes output = StreamBytes(target);

    ASSERT_EQ(output.size(), prefix.size() + plainOutput.size());
    EXPECT_EQ(Slice(output, 0, prefix.size()), prefix);
    const RebuiltArchive archive = ReadRebuiltArchive(output, prefix.size());
    ASSERT_EQ(archive.Entries.size(), plain.Entries.size());
    for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
        EXPECT_EQ(archive.Entries[i].LocalHeaderOffset, plain.Entries[i].LocalHeaderOffset + prefix.size());
        EXPECT_EQ(archive.Entries[i].LocalPart, plain.Entries[i].LocalPart);
    }
    EXPECT_EQ(archive.Entries[0].LocalHeaderOffset, prefix.size());
    EXPECT_EQ(archive.DirectoryOffset, plain.DirectoryOffset + prefix.size());
    EXPECT_EQ(archive.DirectorySize, plain.DirectorySize);
}

// A header that the scan gives up: its name length is 0.
LocalHeader Nameless()
{
    LocalHeader header;
    header.Name.clear();
    return header;
}

Bytes MixedArchive()
{
    // Mixes junk, stored and streamed entries, a name of 80 characters and two headers that are
    // given up, so the runs compared below pass through both outcomes several times.
    ZipBuilder b;
    b.Junk(11).StoredEntry("kept.txt", "kept data").Header(Nameless()).Junk(5);
    b.StreamedEntry("streamed", "streamed data").StoredEntry(std::string(80, 'L'), "long");
    b.Header(StoredHeader("bad\x01", ToBytes("x"))).Data("x").StoredEntry("last", "end");
    return b.Result();
}

TEST(ArchiveWriter, TwoRunsOnOneEngineAndRunsOfFreshEnginesWriteTheSameBytes)
{
    const Bytes input = MixedArchive();
    EngineProbe engine;
    std::vector<Event> firstEvents;
    std::vector<Event> secondEvents;
    TMemoryStream source;
    LoadBytes(source, input);
    TMemoryStream first;
    TMemoryStream second;
    engine.SetOnFileFound(RecordInto(firstEvents));
    engine.FixStream(&source, &first);
    // The handler is exchanged between the runs to keep their events apart. The source is not
    // rewound here, so the second run must find the start by itself, and nothing from the first
    // may leak into its list of entries.
    engine.SetOnFileFound(RecordInto(secondEvents));
    engine.FixStream(&source, &second);

    const RunResult fresh = Salvage(input);
    EXPECT_EQ(StreamBytes(first), fresh.Output);
    EXPECT_EQ(StreamBytes(second), fresh.Output);
    EXPECT_EQ(firstEvents, fresh.Events);
    EXPECT_EQ(secondEvents, fresh.Events);
    EXPECT_EQ(KeptNames(fresh.Events), (std::vector<std::string>{"kept.txt", "streamed", std::string(80, 'L'), "last"}));
    EXPECT_TRUE(engine.HoldsNoRun());
}

TEST(ArchiveWriter, RunWithoutHandlerWritesTheSameBytes)
{
    const Bytes input = MixedArchive();
    EXPECT_EQ(SalvageWithoutHandler(input), Salvage(input).Output);
}

TEST(ArchiveWriter, WritesNothingWhenNothingIsKept)
{
    ZipBuilder allGivenUp;
    allGivenUp.Header(Nameless()).Junk(3).Header(StoredHeader("bad\x1F", ToBytes("x"))).Data("x");
    ZipBuilder shortInput;
    shortInput.Raw({0x50, 0x4B, 0x03, 0x04}).Junk(26);
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"empty", {}},
        {"no signature", Bytes(5000, 'z')},
        {"shorter than a header", shortInput.Result()},
        {"every candidate given up", allGivenUp.Result()},
    };
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        TZipFix engine(nullptr);
        TMemoryStream source;
        TMemoryStream target;
        LoadBytes(source, input);
        // With bytes already in the target, the check tells writing nothing from clearing the
        // stream. Not even an end record with its comment may be added when no entry is kept.
        LoadBytes(target, ToBytes("before"));
        engine.FixStream(&source, &target);
        EXPECT_EQ(StreamBytes(target), ToBytes("before"));
    }
}

} // namespace
} // namespace ziptest
