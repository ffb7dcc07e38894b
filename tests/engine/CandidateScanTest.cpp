// The candidate scan: which candidates are kept, which are given up with
// which name, and where the scan goes on after each.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "CaseName.h"
#include "EngineSupport.h"
#include "PlainScan.h"

namespace ziptest {
namespace {

LocalHeader Named(std::string Name, std::uint32_t CompressedSize = 0, std::uint32_t UncompressedSize = 0)
{
    LocalHeader header;
    header.Name = std::move(Name);
    header.CompressedSize = CompressedSize;
    header.UncompressedSize = UncompressedSize;
    return header;
}

// Sets the length field apart from the name bytes. WithNameLength("abc", 20) writes three name
// bytes but announces twenty, so with nothing after it the name would end 17 bytes past the input.
LocalHeader WithNameLength(std::string Name, std::uint16_t Length)
{
    LocalHeader header = Named(std::move(Name));
    header.FileNameLength = Length;
    return header;
}

// The sizes in the header stay 0, so the scan has to take the checksum and both sizes from the
// descriptor behind the data.
LocalHeader Streamed(std::string Name)
{
    LocalHeader header = Named(std::move(Name));
    header.Flags = DataDescriptorFlag;
    return header;
}

// An entry whose data ends Overlap bytes into the next entry's header.
Bytes OverlappingEntries(std::uint32_t Overlap)
{
    // The first header takes 33 bytes and its data 3, so the second header is at 36 whatever
    // Overlap is. The announced end E is 36 + Overlap. After a kept entry the scan goes on at E -
    // 3: with an Overlap of 3 that is 36 and the second header is met, with 4 it is 37 and the
    // header is passed by.
    ZipBuilder b;
    b.Header(Named("one", 3 + Overlap, 3 + Overlap)).Data("abc");
    b.StoredEntry("two", "2");
    return b.Result();
}

// One scan of an input by a probe: the events it reported, when it had a
// recorder, and the records it kept with their offsets.
struct ProbedScan {
    std::vector<Event> Events;
    std::vector<TFileInfo> Records;
    std::vector<std::uint32_t> KeptOffsets;
};

// A new engine for each call keeps state from passing between inputs. With Record false the event
// stays unset and Events stays empty, so a run without a handler can be compared by its records
// and offsets.
ProbedScan ScanWithProbe(const Bytes& Input, bool Record = true)
{
    EngineProbe engine;
    ProbedScan scan;
    if (Record)
        engine.SetOnFileFound(RecordInto(scan.Events));
    scan.Records = engine.ScanRecords(Input);
    for (const auto& record : scan.Records)
        scan.KeptOffsets.push_back(ByValue(record.LocalHeaderOffset));
    return scan;
}

// KeptOffsets holds one offset for each Kept event, in the same order. A given-up candidate has an
// event but no offset.
struct ScanCase {
    const char* Name;
    Bytes Input;
    std::vector<Event> Events;
    std::vector<std::uint32_t> KeptOffsets;
};

Event Kept(std::string Name) { return {std::move(Name), true}; }
// The name is empty when the name itself fails: a length of 0 or above 80, an end past the input,
// or a byte below 0x20. A candidate that fails a later check, on its sizes or its descriptor, is
// reported with its name.
Event GivenUp(std::string Name = {}) { return {std::move(Name), false}; }

const std::string Name80(80, 'n');
const std::string Name81(81, 'n');

std::vector<ScanCase> ScanCases()
{
    // The steps run at once on a builder of their own, so the offsets in a row count from 0.
    const auto build = [](const std::function<void(ZipBuilder&)>& steps) {
        ZipBuilder b;
        steps(b);
        return b.Result();
    };
    // A candidate needs 31 bytes up to the end, 30 of header and one of name; a bare header after
    // Junk(5) has 30 and raises no event. A descriptor needs a byte after it, hence the Junk(1)
    // behind streamed entries that are kept. Uncompressed sizes from 2^31 up must compare as
    // unsigned, or the compressed size 3 would seem larger. The announced end must not wrap: 34 +
    // 0xFFFFFFFF is 33 in 32 bits, which would look like an end inside the input.
    return {
        {"no_signature", build([](ZipBuilder& b) { b.Junk(200); }), {}, {}},
        {"header_30_bytes_before_the_end_is_no_candidate",
         build([](ZipBuilder& b) { b.Junk(5).Header(WithNameLength("", 1)); }), {}, {}},
        {"header_at_0_with_one_byte_name_ends_at_the_end", build([](ZipBuilder& b) { b.StoredEntry("a", ""); }),
         {Kept("a")}, {0}},
        {"two_byte_name_in_the_last_31_bytes", build([](ZipBuilder& b) { b.Header(WithNameLength("a", 2)); }),
         {GivenUp()}, {}},
        {"name_length_0", build([](ZipBuilder& b) { b.Header(WithNameLength("", 0)).Junk(10); }), {GivenUp()}, {}},
        {"name_length_80", build([](ZipBuilder& b) { b.StoredEntry(Name80, "data"); }), {Kept(Name80)}, {0}},
        {"name_length_81", build([](ZipBuilder& b) { b.StoredEntry(Name81, "data"); }), {GivenUp()}, {}},
        {"name_past_the_end", build([](ZipBuilder& b) { b.Header(WithNameLength("abc", 20)); }), {GivenUp()}, {}},
        {"name_reaching_the_end_exactly", build([](ZipBuilder& b) { b.Junk(3).StoredEntry("abc", ""); }),
         {Kept("abc")}, {3}},
        {"name_byte_1F", build([](ZipBuilder& b) { b.StoredEntry("ab\x1F" "cd", "x"); }), {GivenUp()}, {}},
        {"name_byte_00", build([](ZipBuilder& b) { b.StoredEntry(std::string("ab\0cd", 5), "x"); }), {GivenUp()}, {}},
        {"name_bytes_20_7F_FF_pass", build([](ZipBuilder& b) { b.StoredEntry(" \x7F\xFF", "x"); }),
         {Kept(" \x7F\xFF")}, {0}},
        {"bit3_descriptor_at_its_distance",
         build([](ZipBuilder& b) { b.StreamedEntry("s.txt", "hello").Junk(1); }), {Kept("s.txt")}, {0}},
        {"bit3_descriptor_one_byte_nearer",
         build([](ZipBuilder& b) { b.Header(Streamed("s.txt")).Data("hello").Descriptor(1, 6, 10).Junk(1); }),
         {GivenUp("s.txt")}, {}},
        {"bit3_descriptor_one_byte_farther",
         build([](ZipBuilder& b) { b.Header(Streamed("s.txt")).Data("hello").Descriptor(1, 4, 10).Junk(1); }),
         {GivenUp("s.txt")}, {}},
        {"bit3_no_descriptor", build([](ZipBuilder& b) { b.Header(Streamed("s.txt")).Data("hello").Junk(40); }),
         {GivenUp("s.txt")}, {}},
        {"bit3_descriptor_ends_at_the_very_end", build([](ZipBuilder& b) { b.StreamedEntry("s.txt", "hello"); }),
         {GivenUp("s.txt")}, {}},
        {"bit3_data_start_at_the_end", build([](ZipBuilder& b) { b.Header(Streamed("ab")); }), {GivenUp("ab")}, {}},
        {"bit3_data_start_beyond_the_end",
         build([](ZipBuilder& b) {
             // The data would start at 30 + 2 + 9 = 41, while the input ends at 36. The name has
             // passed by then, so the event carries it.
             LocalHeader header = Streamed("ab");
             header.ExtraFieldLength = 9;
             b.Header(header).Junk(4);
         }),
         {GivenUp("ab")}, {}},
        {"bit3_empty_data_descriptor_at_the_data_start",
         build([](ZipBuilder& b) { b.Header(Streamed("e")).Descriptor(0, 0, 0).Junk(1); }), {Kept("e")}, {0}},
        {"bit3_descriptor_begins_one_byte_before_the_data",
         build([](ZipBuilder& b) {
             // The last name byte and the first three data bytes form a descriptor signature at
             // 31, one byte before the data start. The search meets it first and reads its
             // compressed size from bytes 39 to 42, which hold the signature of the descriptor
             // behind the data, so the entry is given up. The literals are split because d and a
             // are hex digits and would extend the escape before them.
             b.Header(Streamed("xP")).Data("\x4B\x07\x08" "data").Descriptor(Crc32(ToBytes("\x4B\x07\x08" "data")), 7, 7);
             b.Junk(1);
         }),
         {GivenUp("xP")}, {}},
        {"bit3_descriptor_signature_inside_the_data",
         build([](ZipBuilder& b) {
             // The data is 2 + 4 + 15 = 21 bytes long, so the descriptor behind it matches its
             // distance. The signature at distance 2 comes first and decides alone: the size read
             // there is four letters, not 2.
             b.Header(Streamed("s.txt")).Data("ab\x50\x4B\x07\x08" "cdefghijklmnopq").Descriptor(7, 21, 21).Junk(1);
         }),
         {GivenUp("s.txt")}, {}},
        {"ends_exactly_at_the_end", build([](ZipBuilder& b) { b.StoredEntry("a.txt", "hello"); }), {Kept("a.txt")},
         {0}},
        {"ends_one_byte_beyond_the_end", build([](ZipBuilder& b) { b.Header(Named("a.txt", 6, 6)).Data("hello"); }),
         {GivenUp("a.txt")}, {}},
        {"compressed_equal_to_uncompressed", build([](ZipBuilder& b) { b.Header(Named("eq", 5, 5)).Data("hello"); }),
         {Kept("eq")}, {0}},
        {"compressed_one_above_uncompressed",
         build([](ZipBuilder& b) { b.Header(Named("big", 5, 4)).Data("hello"); }), {GivenUp("big")}, {}},
        {"stored_with_encryption_header",
         build([](ZipBuilder& b) {
             // The 12 bytes of encryption header count as compressed data, so 17 compressed bytes
             // stand against 5 uncompressed ones. That breaks the rule that the compressed size
             // may not be the larger, and the entry is given up although its data is complete.
             LocalHeader header = Named("secret", 12 + 5, 5);
             header.Flags = 1;
             b.Header(header).Junk(12, 0x9C).Data("hello");
         }),
         {GivenUp("secret")}, {}},
        {"uncompressed_size_2_pow_31", build([](ZipBuilder& b) { b.Header(Named("u", 3, 0x80000000u)).Data("abc"); }),
         {Kept("u")}, {0}},
        {"uncompressed_size_ffffffff", build([](ZipBuilder& b) { b.Header(Named("u", 3, 0xFFFFFFFFu)).Data("abc"); }),
         {Kept("u")}, {0}},
        {"compressed_size_2_pow_31_then_an_entry_inside",
         build([](ZipBuilder& b) { b.Header(Named("huge", 0x80000000u, 0xFFFFFFFFu)).StoredEntry("inner", "x"); }),
         {GivenUp("huge"), Kept("inner")}, {34}},
        {"compressed_size_ffffffff_then_an_entry_inside",
         build([](ZipBuilder& b) { b.Header(Named("huge", 0xFFFFFFFFu, 0xFFFFFFFFu)).StoredEntry("inner", "x"); }),
         {GivenUp("huge"), Kept("inner")}, {34}},
        {"back_to_back", build([](ZipBuilder& b) { b.StoredEntry("one", "1").StoredEntry("two", "22"); }),
         {Kept("one"), Kept("two")}, {0, 34}},
        {"next_header_at_E_minus_1", OverlappingEntries(1), {Kept("one"), Kept("two")}, {0, 36}},
        {"next_header_at_E_minus_2", OverlappingEntries(2), {Kept("one"), Kept("two")}, {0, 36}},
        {"next_header_at_E_minus_3", OverlappingEntries(3), {Kept("one"), Kept("two")}, {0, 36}},
        {"header_at_E_minus_4_is_never_considered", OverlappingEntries(4), {Kept("one")}, {0}},
        {"entry_inside_kept_data_is_never_considered",
         build([](ZipBuilder& b) {
             // The outer entry is kept, so the scan goes on near its end and never meets the whole
             // header inside its data. In a given-up candidate the same inner entry would be
             // found.
             ZipBuilder inner;
             inner.StoredEntry("inner", "x");
             b.StoredEntry("outer", inner.Result());
         }),
         {Kept("outer")}, {0}},
        {"given_up_signature_followed_by_a_real_header",
         build([](ZipBuilder& b) { b.Raw({0x50, 0x4B, 0x03, 0x04}).StoredEntry("real", "data"); }),
         {GivenUp(), Kept("real")}, {4}},
        {"entry_inside_a_given_up_candidate",
         build([](ZipBuilder& b) { b.Header(Named("bad", 1000, 1000)).StoredEntry("inner", "x").Junk(10); }),
         {GivenUp("bad"), Kept("inner")}, {33}},
        {"events_in_file_order",
         build([](ZipBuilder& b) {
             // k1 takes 33 bytes and the junk 7, so the nameless header is at 40; its 30 bytes and
             // 3 of junk put k2 at 73. k2 takes 34, then g1 at 107 takes 32 and its junk 9, which
             // puts k3 at 148. g1 fails because it announces 9 compressed bytes against 1
             // uncompressed.
             b.StoredEntry("k1", "1").Junk(7);
             b.Header(WithNameLength("", 0)).Junk(3);
             b.StoredEntry("k2", "22");
             b.Header(Named("g1", 9, 1)).Junk(9);
             b.StreamedEntry("k3", "333").Junk(1);
         }),
         {Kept("k1"), GivenUp(), Kept("k2"), GivenUp("g1"), Kept("k3")}, {0, 73, 148}},
    };
}

class CandidateScan : public testing::TestWithParam<ScanCase> {};

TEST_P(CandidateScan, ReportsEveryCandidateAndKeepsThoseThatPass)
{
    const ScanCase& c = GetParam();
    const ProbedScan scan = ScanWithProbe(c.Input);

    EXPECT_EQ(scan.Events, c.Events);
    EXPECT_EQ(scan.KeptOffsets, c.KeptOffsets);
    const std::vector<std::string> keptNames = KeptNames(scan.Events);
    ASSERT_EQ(scan.Records.size(), keptNames.size());
    for (std::size_t i = 0; i < scan.Records.size(); ++i)
        EXPECT_EQ(scan.Records[i].EntryName, keptNames[i]);

    // Without a handler the same records are kept.
    EXPECT_EQ(ScanWithProbe(c.Input, false).KeptOffsets, scan.KeptOffsets);

    // The plain statement of the rules, which longer inputs are checked
    // against, agrees with each case written out by hand.
    const PlainOutcome plain = PlainScan(c.Input);
    EXPECT_EQ(plain.Events, c.Events);
    EXPECT_EQ(plain.KeptOffsets(), c.KeptOffsets);
}

INSTANTIATE_TEST_SUITE_P(Cases, CandidateScan, testing::ValuesIn(ScanCases()),
                         CaseName());

// Announces an extra field without writing its bytes, so the data start jumps over whatever
// follows. With 65535 it lies 65,504 bytes beyond the data start of a 31-byte header that comes
// next with no extra field, so the next search starts far back.
LocalHeader StreamedWithExtra(std::string Name, std::uint16_t ExtraLength)
{
    LocalHeader header = Streamed(std::move(Name));
    header.ExtraFieldLength = ExtraLength;
    return header;
}

// Inputs that make the descriptor searches of one scan start at falling
// positions, run far, or find descriptors that belong elsewhere.
struct DescriptorShape {
    const char* Name;
    Bytes Input;
    std::size_t Kept;
    std::size_t GivenUp;
};

std::vector<DescriptorShape> DescriptorShapes()
{
    const auto build = [](const std::function<void(ZipBuilder&)>& steps) {
        ZipBuilder b;
        steps(b);
        return b.Result();
    };
    return {
        {"streamed_headers_without_descriptors",
         build([](ZipBuilder& b) {
             // Each header takes 31 bytes, 93,000 in all. Searching to the end anew for each one
             // would read about 140 million bytes.
             for (int i = 0; i < 3000; ++i)
                 b.Header(Streamed("a"));
         }),
         0, 3000},
        {"streamed_headers_before_one_far_descriptor",
         build([](ZipBuilder& b) {
             for (int i = 0; i < 3000; ++i)
                 b.Header(Streamed("a"));
             // The 3000 searches before this entry all find its descriptor. The compressed size of
             // 0 matches only the distance from the entry's own data start, so this entry alone is
             // kept.
             b.Junk(100000).Header(Streamed("last")).Descriptor(0, 0, 0).Junk(1);
         }),
         1, 3000},
        {"every_other_header_announces_a_long_extra_field",
         build([](ZipBuilder& b) {
             for (int i = 0; i < 6000; ++i)
                 b.Header(StreamedWithExtra("a", i % 2 == 0 ? 65535 : 0));
         }),
         0, 6000},
        // Each search from a long extra field's end finds a descriptor far
        // beyond the one that the next, shorter header's search finds.
        {"long_extra_fields_between_scattered_descriptors",
         build([](ZipBuilder& b) {
             for (int i = 0; i < 6000; ++i) {
                 b.Header(StreamedWithExtra("a", i % 2 == 0 ? 65535 : 0));
                 // True 120 times in 6000 and only at odd i, so the header just before each kept
                 // entry is one without an extra field.
                 if (i % 50 == 49)
                     b.Header(Streamed("kept")).Data("1234567").Descriptor(Crc32(ToBytes("1234567")), 7, 7);
             }
             // Keeps the data start of the last long header, 65,535 bytes past its name, inside
             // the input.
             b.Junk(70000);
         }),
         120, 6000},
        {"descriptors_inside_other_entries_data",
         build([](ZipBuilder& b) {
             ZipBuilder inner;
             inner.Descriptor(1, 2, 3).Descriptor(4, 0, 5);
             // The search from each s finds the first descriptor inside the next entry, 30 + 17 =
             // 47 bytes past its data start, but that descriptor says 2. The 200 stored entries
             // and the one named proper make 201 kept.
             for (int i = 0; i < 200; ++i)
                 b.Header(Streamed("s")).StoredEntry("holds-descriptors", inner.Result());
             b.StreamedEntry("proper", "data").Junk(1);
         }),
         201, 200},
        // Descriptors whose values hold a local-header signature (a
        // candidate only after a given-up entry), and whose last three bytes
        // are the first three of the next header.
        {"headers_overlapping_descriptors",
         build([](ZipBuilder& b) {
             for (int i = 0; i < 200; ++i) {
                 // s and t are kept, as their descriptors say 2 and 1 at just those distances. u
                 // is given up, since its descriptor says 2 at distance 3; the scan then goes on
                 // inside it and meets the signature in the descriptor's checksum as one more
                 // failing candidate. That gives two kept and two given up in each round, 400 of
                 // both.
                 b.Header(Streamed("s")).Data("xy").Descriptor(0x04034B50, 2, 2);
                 b.Header(Streamed("u")).Data("abc").Descriptor(0x04034B50, 2, 2);
                 b.Header(Streamed("t")).Data("z").Descriptor(0x1, 1, 0x034B5001);
                 // 0x034B5001 is stored as 01 50 4B 03. Once the last three bytes are cut, the
                 // next header writes the same three as its own start, so both share them. After
                 // the last round the junk fills the gap.
                 b.TruncateTo(b.Size() - 3);
             }
             b.Junk(40);
         }),
         400, 400},
    };
}

class DescriptorSearchShape : public testing::TestWithParam<DescriptorShape> {};

TEST_P(DescriptorSearchShape, KeepsWhatThePlainRulesKeep)
{
    const DescriptorShape& c = GetParam();
    const ProbedScan scan = ScanWithProbe(c.Input);

    const PlainOutcome expected = PlainScan(c.Input);
    // The counts hold the plain scan to numbers worked out by hand; without them, two scans that
    // both found nothing would agree.
    EXPECT_EQ(KeptNames(expected.Events).size(), c.Kept);
    EXPECT_EQ(GivenUpNames(expected.Events).size(), c.GivenUp);
    EXPECT_EQ(scan.Events, expected.Events);
    EXPECT_EQ(scan.KeptOffsets, expected.KeptOffsets());
}

INSTANTIATE_TEST_SUITE_P(Shapes, DescriptorSearchShape, testing::ValuesIn(DescriptorShapes()),
                         CaseName());

// Streamed headers, descriptors and loose signature bytes thrown together,
// so that searches start before, inside and after each other's finds.
TEST(DescriptorSearchMix, RandomMixesKeepWhatThePlainRulesKeep)
{
    // The seed is constant, so a round that fails comes up again when the same build is run again.
    std::mt19937 random(20261218);
    for (int round = 0; round < 40; ++round) {
        ZipBuilder b;
        for (int piece = 0; piece < 400; ++piece) {
            switch (random() % 6) {
            case 0:
                // About one header in three announces 0 to 2999 bytes of extra field and the
                // others none, so the search start moves back as well as forward.
                b.Header(StreamedWithExtra("s", static_cast<std::uint16_t>(random() % 3 == 0 ? random() % 3000 : 0)));
                break;
            case 1:
                b.Descriptor(static_cast<std::uint32_t>(random()), random() % 64, random() % 128);
                break;
            case 2:
                b.StreamedEntry("e", std::string(random() % 8, 'd'));
                break;
            case 3:
                b.Raw({0x50, 0x4B, 0x07, 0x08});
                break;
            case 4:
                b.Raw({0x50, 0x4B, 0x03, 0x04});
                break;
            default:
                b.Junk(random() % 40);
            }
        }
        // Adds 0 to 19 bytes. With 0, a descriptor written last ends at the very end, where it
        // does not count.
        b.Junk(random() % 20);
        SCOPED_TRACE(testing::Message() << "round " << round);
        const ProbedScan scan = ScanWithProbe(b.Result());
        const PlainOutcome expected = PlainScan(b.Result());
        ASSERT_EQ(scan.Events, expected.Events);
        ASSERT_EQ(scan.KeptOffsets, expected.KeptOffsets());
    }
}

TEST(CandidateRecord, HoldsTheLocalHeaderFieldsAndZeroesElsewhere)
{
    LocalHeader header = Named("dir/name.txt", 7, 11);
    header.VersionNeeded = 0x0314;
    // Bits 1, 2 and 11 are set and bit 3 is clear, so the sizes are taken from the header and no
    // descriptor is looked for.
    header.Flags = 0x0806;
    header.Method = 8;
    header.ModTime = 0xA1B2;
    header.ModDate = 0xC3D4;
    header.Crc32 = 0x89ABCDEF;
    header.Extra = {'U', 'T', 0x05, 0x00, 0x01, 'z', 'z', 'z', 'z'};
    ZipBuilder b;
    b.Junk(17).Header(header).Data("deflate");

    const ProbedScan scan = ScanWithProbe(b.Result(), false);
    ASSERT_EQ(scan.Records.size(), 1u);
    const TFileInfo& r = scan.Records[0];
    // A local header has no such fields, only a central directory record does. They must read 0
    // and not hold leftover memory.
    EXPECT_EQ(ByValue(r.VersionMadeBy), 0);
    EXPECT_EQ(ByValue(r.HostSystem), 0);
    EXPECT_EQ(ByValue(r.VersionNeeded), 0x0314);
    EXPECT_EQ(ByValue(r.Flags), 0x0806);
    EXPECT_EQ(ByValue(r.Method), 8);
    EXPECT_EQ(ByValue(r.ModTime), 0xA1B2);
    EXPECT_EQ(ByValue(r.ModDate), 0xC3D4);
    EXPECT_EQ(ByValue(r.Crc32), 0x89ABCDEFu);
    EXPECT_EQ(ByValue(r.CompressedSize), 7u);
    EXPECT_EQ(ByValue(r.UncompressedSize), 11u);
    EXPECT_EQ(ByValue(r.FileNameLength), 12);
    EXPECT_EQ(ByValue(r.ExtraFieldLength), 9);
    EXPECT_EQ(ByValue(r.CommentLength), 0);
    EXPECT_EQ(ByValue(r.DiskNumberStart), 0);
    EXPECT_EQ(ByValue(r.InternalAttributes), 0);
    EXPECT_EQ(ByValue(r.ExternalAttributes), 0u);
    EXPECT_EQ(ByValue(r.LocalHeaderOffset), 17u);
    EXPECT_EQ(r.EntryName, "dir/name.txt");
}

TEST(CandidateRecord, Bit3EntryCarriesTheDescriptorValuesAndTheScanGoesOnInItsLastBytes)
{
    LocalHeader header = Streamed("s.txt");
    header.Crc32 = 0xDEADBEEF;
    // These sizes would fail by themselves, 0x7FFFFFFF being more than 1. The entry is kept only
    // if the descriptor's values take their place before the sizes are compared.
    header.CompressedSize = 0x7FFFFFFF;
    header.UncompressedSize = 1;
    ZipBuilder b;
    b.Header(header).Data("hello").Descriptor(0x3610A686, 5, 0x034B5009);
    // The descriptor's last three bytes are a header signature's first three,
    // and the header after it is the next candidate.
    b.TruncateTo(b.Size() - 3).StoredEntry("next", "n");

    const ProbedScan scan = ScanWithProbe(b.Result());
    ASSERT_EQ(scan.Records.size(), 2u);
    const TFileInfo& streamed = scan.Records[0];
    EXPECT_EQ(ByValue(streamed.Crc32), 0x3610A686u);
    EXPECT_EQ(ByValue(streamed.CompressedSize), 5u);
    EXPECT_EQ(ByValue(streamed.UncompressedSize), 0x034B5009u);
    EXPECT_EQ(ByValue(streamed.Flags), DataDescriptorFlag);
    // The streamed entry ends at 30 + 5 + 5 + 16 = 56, and the next header begins three bytes
    // earlier, at 53.
    EXPECT_EQ(scan.KeptOffsets[1], 30u + 5 + 5 + 16 - 3);
    EXPECT_EQ(scan.Events, (std::vector<Event>{Kept("s.txt"), Kept("next")}));
}

TEST(CandidateEvents, AllComeBeforeTheFirstOutputByteWithTheEngineAsSender)
{
    ZipBuilder b;
    b.StoredEntry("one", "1").Header(WithNameLength("", 0)).StoredEntry("two", "2");
    TZipFix engine(nullptr);
    TMemoryStream source;
    TMemoryStream target;
    LoadBytes(source, b.Result());
    std::vector<std::int64_t> targetSizes;
    std::vector<TObject*> senders;
    std::vector<Event> events;
    engine.SetOnFileFound([&](TObject* Sender, const String& Filename, bool FileInfoIsOK) {
        // Noted inside the handler, because after the run the order of events and output can no
        // longer be told.
        targetSizes.push_back(target.Size());
        senders.push_back(Sender);
        events.push_back({Filename, FileInfoIsOK});
    });
    engine.FixStream(&source, &target);

    EXPECT_EQ(events, (std::vector<Event>{Kept("one"), GivenUp(), Kept("two")}));
    EXPECT_EQ(targetSizes, (std::vector<std::int64_t>{0, 0, 0}));
    EXPECT_EQ(senders, (std::vector<TObject*>{&engine, &engine, &engine}));
    // Shows that the run did write, without which the three zeros above would prove nothing.
    EXPECT_GT(target.Size(), 0);
}

TEST(CandidateEvents, FilenameIsTheRecordsOwnNameValidDuringTheCall)
{
    ZipBuilder b;
    b.StoredEntry("first", "1").StoredEntry("second", "2");
    EngineProbe engine;
    std::vector<bool> sameAsRecord;
    engine.SetOnFileFound([&](TObject*, const String& Filename, bool FileInfoIsOK) {
        // Compares addresses, not texts: the handler must be given the name inside the record, and
        // that record must already be the last in the list when the event is raised. The test for
        // an empty list comes first because back() needs an element.
        sameAsRecord.push_back(FileInfoIsOK && !engine.FFileList->empty() &&
                               &Filename == &engine.FFileList->back()->EntryName);
    });
    engine.ScanRecords(b.Result());
    EXPECT_EQ(sameAsRecord, (std::vector<bool>{true, true}));
}

} // namespace
} // namespace ziptest
