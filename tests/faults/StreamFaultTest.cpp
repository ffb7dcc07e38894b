// Output streams that fail at one chosen call: a short write, a refused
// write, a write or a position query that raises. Every call of a run is
// made to fail in turn; the run stops there and writes nothing more.
#include <gtest/gtest.h>

#include <algorithm>

#include "CaseName.h"
#include "CountingHeap.h"
#include "FaultSupport.h"

namespace faults {
namespace {

enum class Fault { ShortByOne, Refused, WriteRaises, PositionRaises };

class StreamFault : public EStreamError {
public:
    StreamFault() : EStreamError("the disk went away") {}
};

// A memory stream that fails at its FailingCall-th write or position
// query, counted from 1; 0 never fails. It counts the writes asked of it
// after the failure.
class FaultyStream : public TStream {
public:
    FaultyStream(Fault Kind, int FailingCall) : FKind(Kind), FFailingCall(FailingCall) {}

    std::int64_t Position() const override
    {
        if (FKind == Fault::PositionRaises && ++FQueries == FFailingCall) {
            FFailed = true;
            throw StreamFault();
        }
        return FOut.Position();
    }
    std::int64_t Size() const override { return FOut.Size(); }
    std::int64_t Write(const void* Buffer, std::int64_t Count) override
    {
        if (FFailed)
            ++FWritesAfterFailure;
        if (FKind == Fault::PositionRaises || ++FWrites != FFailingCall)
            return FOut.Write(Buffer, Count);
        FFailed = true;
        switch (FKind) {
        case Fault::ShortByOne:
            return FOut.Write(Buffer, Count - 1);
        case Fault::Refused:
            return 0;
        default:
            throw StreamFault();
        }
    }

    int Calls() const noexcept { return FKind == Fault::PositionRaises ? FQueries : FWrites; }
    int WritesAfterFailure() const noexcept { return FWritesAfterFailure; }
    Bytes Written() const { return StreamBytes(FOut); }

private:
    Fault FKind;
    int FFailingCall;
    mutable int FQueries = 0;
    mutable bool FFailed = false;
    int FWrites = 0;
    int FWritesAfterFailure = 0;
    TMemoryStream FOut;
};

struct StreamFaultCase {
    const char* Name;
    Fault Kind;
    const char* Outcome;
};

class OutputStreamFault : public testing::TestWithParam<StreamFaultCase> {};

TEST_P(OutputStreamFault, AtEveryCallFailsTheRunFreesItsRecordsAndLeavesTheEngineReusable)
{
    const StreamFaultCase& c = GetParam();
    const Bytes input = SampleArchive();
    EngineProbe engine;
    const RunResult good = SalvageWith(engine, input);
    ASSERT_FALSE(good.Output.empty());

    TMemoryStream source;
    LoadBytes(source, input);
    int calls = 0;
    {
        FaultyStream counting(c.Kind, 0);
        engine.FixStream(&source, &counting);
        calls = counting.Calls();
        ASSERT_EQ(counting.Written(), good.Output);
    }
    ASSERT_GE(calls, 4);

    std::size_t events = 0;
    engine.SetOnFileFound([&events](TObject*, const String&, bool) { ++events; });
    for (int failing = 1; failing <= calls; ++failing) {
        SCOPED_TRACE(testing::Message() << "call " << failing << " of " << calls);
        events = 0;
        const std::int64_t live = LiveBlocks();
        {
            FaultyStream target(c.Kind, failing);
            EXPECT_EQ(OutcomeOf([&] { engine.FixStream(&source, &target); }), c.Outcome);
            EXPECT_EQ(target.WritesAfterFailure(), 0);
            EXPECT_EQ(events, good.Events.size()) << "every event comes before the first byte";
            const Bytes written = target.Written();
            EXPECT_LT(written.size(), good.Output.size());
            EXPECT_TRUE(std::equal(written.begin(), written.end(), good.Output.begin()))
                << "the bytes written before the failure are not the archive's first bytes";
        }
        EXPECT_EQ(LiveBlocks(), live) << "blocks of the failed run were not freed";
        EXPECT_TRUE(engine.HoldsNoRun());
    }
    engine.SetOnFileFound(nullptr);
    EXPECT_EQ(SalvageWith(engine, input).Output, good.Output);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OutputStreamFault,
    testing::Values(StreamFaultCase{"short_by_one", Fault::ShortByOne, "EWriteError|Stream write error"},
                    // Nothing taken: also what a write taken short by more than its length gives.
                    StreamFaultCase{"refused", Fault::Refused, "EWriteError|Stream write error"},
                    StreamFaultCase{"write_raises", Fault::WriteRaises, "EStreamError|the disk went away"},
                    StreamFaultCase{"position_raises", Fault::PositionRaises, "EStreamError|the disk went away"}),
    CaseName());

} // namespace
} // namespace faults
