// Skip tables and the two Horspool signature searches.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>

#include "CaseName.h"
#include "EngineSupport.h"

namespace ziptest {
namespace {

// Checks the engine's two signature searches and the shift tables made for them. Fixed cases pin
// down the edges, random inputs are compared with a plain search that serves as reference, and a
// sweep moves one signature through long runs of filler. InitSkipTables comes before the searches,
// because a new engine holds only zeroes in its tables, and UseInput then sets the bytes to
// search. Both searches share one in-out position: it goes in as the index of the last byte of a
// four-byte window and comes back as the offset of the signature's first byte.
const Bytes HeaderSig{0x50, 0x4B, 0x03, 0x04};
const Bytes DescriptorSig{0x50, 0x4B, 0x07, 0x08};
const Bytes CentralSig{0x50, 0x4B, 0x01, 0x02};
const Bytes EndSig{0x50, 0x4B, 0x05, 0x06};

// Size bytes of Filler with the given byte sequences placed at their offsets.
Bytes Place(std::size_t Size, const std::vector<std::pair<std::size_t, Bytes>>& Pieces, std::uint8_t Filler = 'x')
{
    Bytes bytes(Size, Filler);
    // Pieces are copied in the order given, so a later one overwrites an earlier one where they
    // overlap. Each must fit inside Size, as the copy does not check it.
    for (const auto& [at, piece] : Pieces)
        std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Input followed by enough filler for any room test.
Bytes WithRoom(Bytes Input)
{
    // A signature in the last four bytes of an input of length n starts at n - 4. With 40 more
    // bytes, n - 4 + 30 stays below n + 40, so even the larger room test of the header search
    // passes.
    Input.insert(Input.end(), 40, 'x');
    return Input;
}

enum class Search { Header, Descriptor };

struct SearchCase {
    const char* Name;
    Search Which;
    Bytes Input;
    // Index of the last byte of the first window, not of its first. A start of 3 covers offsets 0
    // to 3, and the lowest offset that can be found is Start - 3.
    std::int32_t Start;
    // Offset of the signature's first byte, or no value where the search must fail.
    std::optional<std::int32_t> Found;
};

bool RunSearch(EngineProbe& Engine, Search Which, std::int32_t& Position)
{
    return Which == Search::Header ? Engine.FindLocalHeader(Position) : Engine.FindDataDescriptor(Position);
}

// The offset found by a search started at Start, if any.
std::optional<std::int32_t> SearchFrom(EngineProbe& Engine, Search Which, std::int32_t Start)
{
    std::int32_t position = Start;
    if (RunSearch(Engine, Which, position))
        return position;
    // The position left by a failed search is dropped, so the comparison with the reference covers
    // only whether and where a signature was found.
    return std::nullopt;
}

class SignatureSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(SignatureSearch, FindsTheFirstSignatureWithRoom)
{
    const SearchCase& c = GetParam();
    EngineProbe engine;
    engine.InitSkipTables();
    engine.UseInput(c.Input);
    std::int32_t position = c.Start;
    const bool found = RunSearch(engine, c.Which, position);
    // A mismatch ends the test here, so c.Found is read below only when it holds a value. After a
    // miss the position must have reached the input size or passed it.
    ASSERT_EQ(found, c.Found.has_value());
    if (found)
        EXPECT_EQ(position, *c.Found);
    else
        EXPECT_GE(position, static_cast<std::int32_t>(c.Input.size()));
}

// The room test is strict: a header at s needs s + 30 < size and a descriptor needs s + 16 < size.
// In 40 bytes a header at 9 is found, as 39 < 40, but one at 10 is not. In 100 bytes a descriptor
// at 83 is found and one at 84 is not. Start 13 still reaches a signature at 10, while start 14
// begins at offset 11 and misses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureSearch,
    testing::Values(
        SearchCase{"empty_input", Search::Header, {}, 3, std::nullopt},
        SearchCase{"empty_input_descriptor", Search::Descriptor, {}, 3, std::nullopt},
        SearchCase{"one_byte", Search::Header, {0x04}, 3, std::nullopt},
        SearchCase{"three_bytes", Search::Header, {0x4B, 0x03, 0x04}, 3, std::nullopt},
        SearchCase{"three_bytes_descriptor", Search::Descriptor, {0x4B, 0x07, 0x08}, 3, std::nullopt},
        SearchCase{"header_with_30_bytes_of_room", Search::Header, Place(30, {{0, HeaderSig}}), 3, std::nullopt},
        SearchCase{"header_with_31_bytes_of_room", Search::Header, Place(31, {{0, HeaderSig}}), 3, 0},
        SearchCase{"descriptor_with_16_bytes_of_room", Search::Descriptor, Place(16, {{0, DescriptorSig}}), 3,
                   std::nullopt},
        SearchCase{"descriptor_with_17_bytes_of_room", Search::Descriptor, Place(17, {{0, DescriptorSig}}), 3, 0},
        SearchCase{"P_before_header", Search::Header, WithRoom({0x50, 0x50, 0x4B, 0x03, 0x04}), 3, 1},
        SearchCase{"PK_before_header", Search::Header, WithRoom({0x50, 0x4B, 0x50, 0x4B, 0x03, 0x04}), 3, 2},
        SearchCase{"PK3_before_header", Search::Header, WithRoom({0x50, 0x4B, 0x03, 0x50, 0x4B, 0x03, 0x04}), 3, 3},
        SearchCase{"P_before_descriptor", Search::Descriptor, WithRoom({0x50, 0x50, 0x4B, 0x07, 0x08}), 3, 1},
        SearchCase{"PK_before_descriptor", Search::Descriptor, WithRoom({0x50, 0x4B, 0x50, 0x4B, 0x07, 0x08}), 3, 2},
        SearchCase{"PK7_before_descriptor", Search::Descriptor, WithRoom({0x50, 0x4B, 0x07, 0x50, 0x4B, 0x07, 0x08}),
                   3, 3},
        SearchCase{"failed_window_then_next_window", Search::Header,
                   WithRoom({0x41, 0x42, 0x43, 0x04, 0x50, 0x4B, 0x03, 0x04}), 3, 4},
        SearchCase{"back_to_back_from_3", Search::Header, Place(40, {{0, HeaderSig}, {4, HeaderSig}}), 3, 0},
        SearchCase{"back_to_back_from_4", Search::Header, Place(40, {{0, HeaderSig}, {4, HeaderSig}}), 4, 4},
        SearchCase{"window_reaches_p_minus_3", Search::Header, Place(60, {{10, HeaderSig}}), 13, 10},
        SearchCase{"window_misses_p_minus_4", Search::Header, Place(60, {{10, HeaderSig}}), 14, std::nullopt},
        SearchCase{"descriptor_window_reaches_p_minus_3", Search::Descriptor, Place(60, {{10, DescriptorSig}}), 13,
                   10},
        SearchCase{"descriptor_window_misses_p_minus_4", Search::Descriptor, Place(60, {{10, DescriptorSig}}), 14,
                   std::nullopt},
        SearchCase{"header_at_10_of_40", Search::Header, Place(40, {{10, HeaderSig}}), 3, std::nullopt},
        SearchCase{"header_at_9_of_40", Search::Header, Place(40, {{9, HeaderSig}}), 3, 9},
        SearchCase{"descriptor_ends_at_the_end", Search::Descriptor, Place(100, {{84, DescriptorSig}}), 3,
                   std::nullopt},
        SearchCase{"descriptor_with_one_byte_after", Search::Descriptor, Place(100, {{83, DescriptorSig}}), 3, 83},
        SearchCase{"no_room_for_the_first_so_none_later", Search::Header,
                   Place(40, {{9, HeaderSig}, {20, HeaderSig}}), 13, std::nullopt},
        SearchCase{"header_search_passes_other_signatures", Search::Header,
                   WithRoom(Place(24, {{0, DescriptorSig}, {4, CentralSig}, {8, EndSig}, {12, DescriptorSig},
                                       {16, CentralSig}, {20, HeaderSig}})),
                   3, 20},
        SearchCase{"descriptor_search_passes_other_signatures", Search::Descriptor,
                   WithRoom(Place(24, {{0, HeaderSig}, {4, CentralSig}, {8, EndSig}, {12, HeaderSig},
                                       {16, CentralSig}, {20, DescriptorSig}})),
                   3, 20},
        SearchCase{"reversed_signature_is_no_signature", Search::Header, WithRoom({0x04, 0x03, 0x4B, 0x50}), 3,
                   std::nullopt},
        SearchCase{"start_at_the_size", Search::Header, Place(40, {{0, HeaderSig}}), 40, std::nullopt},
        SearchCase{"start_far_beyond_the_size", Search::Header, Place(40, {{0, HeaderSig}}), INT32_MAX,
                   std::nullopt}),
    CaseName());

TEST(SignatureSearchStart, AtOrBeyondTheSizeLeavesThePositionAndReadsNothing)
{
    EngineProbe engine;
    engine.InitSkipTables();
    // No block behind the size: any byte read would crash.
    engine.FBuffer = nullptr;
    engine.FBufferSize = 40;
    // The two largest starts would overflow if a shift of 4 were added: INT32_MAX - 3 + 4 is
    // already one too many. The size must be compared before the position is advanced.
    for (const std::int32_t start : {40, 41, 1000, INT32_MAX - 3, INT32_MAX}) {
        SCOPED_TRACE(start);
        std::int32_t position = start;
        EXPECT_FALSE(engine.FindLocalHeader(position));
        EXPECT_EQ(position, start);
        // Set again so that the second search gets its own start even if the first one moved the
        // position.
        position = start;
        EXPECT_FALSE(engine.FindDataDescriptor(position));
        EXPECT_EQ(position, start);
    }
}

// The lowest offset s >= Start - 3 where Signature stands and s + Room < size.
std::optional<std::int32_t> NaiveSearch(const Bytes& Input, const Bytes& Signature, std::int32_t Room,
                                        std::int32_t Start)
{
    // Kept in 64 bits so that s + Room cannot overflow.
    const auto size = static_cast<std::int64_t>(Input.size());
    // The condition s + 3 < size keeps the four compared bytes inside the input, so fewer than
    // four bytes give no result. The lower bound of 0 serves starts below 3.
    for (std::int64_t s = std::max<std::int64_t>(Start - 3, 0); s + 3 < size; ++s) {
        // A match without room does not end the loop, but no later one can succeed either, because
        // s only grows.
        if (std::equal(Signature.begin(), Signature.end(), Input.begin() + s) && s + Room < size)
            return static_cast<std::int32_t>(s);
    }
    return std::nullopt;
}

// Inputs dense in signature bytes: every kind of partial match and overlap.
TEST(SignatureSearchAgainstNaive, AgreesOnRandomInputsFromEveryStart)
{
    const std::uint8_t alphabet[] = {0x50, 0x4B, 0x03, 0x04, 0x07, 0x08, 0x01, 0x02, 0x05, 0x06, 0x41};
    // The fixed seed gives the same inputs in each run, so the round and start in a failure
    // message are enough to reproduce it.
    std::mt19937 random(20261218);
    EngineProbe engine;
    engine.InitSkipTables();
    for (int round = 0; round < 3000; ++round) {
        // Odd rounds: long inputs where signature bytes are rare, so that
        // the search crosses whole blocks without one.
        const bool sparse = round % 2 == 1;
        // Lengths run from 0 to 399 in sparse rounds and from 0 to 89 in the others, so inputs
        // shorter than a signature occur too.
        Bytes input(random() % (sparse ? 400 : 90));
        // In sparse rounds about 15 of 16 bytes are 0x41, which is in neither signature. The rest
        // come from the alphabet, as do all bytes of a dense round.
        for (auto& byte : input)
            byte = sparse && random() % 16 != 0 ? 0x41 : alphabet[random() % std::size(alphabet)];
        engine.UseInput(input);
        // Goes one past the size: an input of 40 bytes is searched from 3 to 41, which includes
        // starts with nothing left to read. Inputs of fewer than 2 bytes get no start at all.
        for (std::int32_t start = 3; start <= static_cast<std::int32_t>(input.size()) + 1; ++start) {
            SCOPED_TRACE(testing::Message() << "round " << round << " start " << start);
            ASSERT_EQ(SearchFrom(engine, Search::Header, start), NaiveSearch(input, HeaderSig, 30, start));
            ASSERT_EQ(SearchFrom(engine, Search::Descriptor, start), NaiveSearch(input, DescriptorSig, 16, start));
        }
    }
}

// Long stretches of one filler byte, with the signature at every offset:
// the search must not step over it, whatever stride it takes.
TEST(SignatureSearchOverFiller, FindsTheSignatureAtEveryOffset)
{
    EngineProbe engine;
    engine.InitSkipTables();
    // The fillers lead to different strides. 'x' and 0x00 shift by 4, 0x50 by 3 and 0x4B by 2.
    // 0x04 has shift 0 in the header table and 0x08 in the descriptor table, so there each window
    // of filler looks like a possible match and must still be left behind.
    for (const std::uint8_t filler : {std::uint8_t{'x'}, std::uint8_t{0x00}, std::uint8_t{0x50}, std::uint8_t{0x04},
                                      std::uint8_t{0x08}, std::uint8_t{0x4B}}) {
        for (std::size_t at = 0; at < 100; ++at) {
            SCOPED_TRACE(testing::Message() << "filler " << int{filler} << " at " << at);
            // The input ends 64 bytes after the signature's start, so the room test holds for each
            // offset and a miss can only come from the stride.
            const Bytes headerInput = Place(at + 64, {{at, HeaderSig}}, filler);
            engine.UseInput(headerInput);
            std::int32_t position = 3;
            ASSERT_TRUE(engine.FindLocalHeader(position));
            EXPECT_EQ(position, static_cast<std::int32_t>(at));

            const Bytes descriptorInput = Place(at + 64, {{at, DescriptorSig}}, filler);
            engine.UseInput(descriptorInput);
            // The header search left its result here, so the start must be set back to 3.
            // Otherwise the first window would begin near the old match.
            position = 3;
            ASSERT_TRUE(engine.FindDataDescriptor(position));
            EXPECT_EQ(position, static_cast<std::int32_t>(at));
        }
    }
}

TEST(SkipTables, NewEngineHoldsZeroesAndInitFillsTheHorspoolShifts)
{
    EngineProbe engine;
    for (int b = 0; b < 256; ++b) {
        ASSERT_EQ(engine.FHeaderSkip[b], 0) << b;
        ASSERT_EQ(engine.FDescriptorSkip[b], 0) << b;
    }
    engine.InitSkipTables();
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // A byte at index i of the signature shifts by 3 - i, and a byte that does not occur in it
        // by the full length of 4. Shift 0 marks the last byte, where the whole window has to be
        // compared. For 50 4B 03 50 4B 03 04 the first header window ends at index 3 on 0x50;
        // shift 3 moves the end to index 6, on 0x04, and the match starts at 3.
        std::int32_t header = 4;
        std::int32_t descriptor = 4;
        if (b == 0x50)
            header = descriptor = 3;
        if (b == 0x4B)
            header = descriptor = 2;
        if (b == 0x03)
            header = 1;
        if (b == 0x04)
            header = 0;
        // 0x07 and 0x08 change only the descriptor value, just as 0x03 and 0x04 change only the
        // header value. In the other table these bytes keep 4, so swapped tables would fail here.
        if (b == 0x07)
            descriptor = 1;
        if (b == 0x08)
            descriptor = 0;
        EXPECT_EQ(engine.FHeaderSkip[b], header);
        EXPECT_EQ(engine.FDescriptorSkip[b], descriptor);
    }
}

} // namespace
} // namespace ziptest
