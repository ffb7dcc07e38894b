// A handler of OnFileFound that raises at one chosen event, for every event
// of a run, through FixStream and through FixFile: the exception passes
// unchanged, nothing is written, the records are freed and the engine runs
// again as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "CaseName.h"
#include "CountingHeap.h"
#include "FaultSupport.h"
#include "TestFiles.h"

namespace faults {
namespace {

// A type of its own, so that the outcome text, which starts with the type's name, cannot match
// another runtime_error.
class HandlerFailure : public std::runtime_error {
public:
    HandlerFailure() : std::runtime_error("the handler gave up") {}
};

// A handler that raises at its Nth call, counts the calls it sees and notes
// how many records the engine's list held when it raised.
class RaisingHandler {
public:
    RaisingHandler(EngineProbe& Engine, int Nth) : FEngine(Engine), FNth(Nth) {}
    TOnFileFoundEvent Event()
    {
        // The event holds a pointer to this object, so the engine must be given another handler
        // before this one is destroyed.
        return [this](TObject*, const String&, bool) {
            // Equality raises once only; later calls would still be counted, which is how the test
            // notices events that went on.
            if (++FCalls == FNth) {
                FListedWhenRaised = FEngine.FFileList ? FEngine.FFileList->size() : 0;
                throw HandlerFailure();
            }
        };
    }
    int Calls() const noexcept { return FCalls; }
    std::size_t ListedWhenRaised() const noexcept { return FListedWhenRaised; }

private:
    EngineProbe& FEngine;
    int FNth;
    int FCalls = 0;
    std::size_t FListedWhenRaised = 0;
};

// The text of typeid names differs between compilers, so it is taken at run time.
const std::string Raised = std::string(typeid(HandlerFailure).name()) + "|the handler gave up";

enum class Entry { FixStream, FixFile };

struct HandlerFaultCase {
    const char* Name;
    Entry Through;
};

class HandlerFault : public testing::TestWithParam<HandlerFaultCase> {};

TEST_P(HandlerFault, RaisingAtAnyEventWritesNothingFreesTheRecordsAndLeavesAReusableEngine)
{
    const bool throughFile = GetParam().Through == Entry::FixFile;
    const Bytes input = SampleArchive();
    ziptest::TempDir dir;
    const std::string sourceFile = dir.File("damaged.zip");
    const std::string targetFile = dir.File("damaged_repaired.zip");
    ziptest::WriteFileBytes(sourceFile, input);
    TMemoryStream source;
    LoadBytes(source, input);
    EngineProbe engine;
    // The undisturbed run supplies the number of events to fail at and the output and events that
    // later runs must reproduce.
    const RunResult good = SalvageWith(engine, input);
    const int events = static_cast<int>(good.Events.size());
    // SampleArchive holds seven candidates; fewer events would leave some of them untested.
    ASSERT_GE(events, 7);

    std::size_t keptSoFar = 0;
    for (int failing = 1; failing <= events; ++failing) {
        SCOPED_TRACE(testing::Message() << "event " << failing << " of " << events);
        // Adds 1 for a kept entry and 0 for one given up. If the first three events are kept,
        // given up, kept, the third pass expects 2 records, the raising event's own included.
        keptSoFar += good.Events[static_cast<std::size_t>(failing - 1)].FileInfoIsOK;
        RaisingHandler handler(engine, failing);
        engine.SetOnFileFound(handler.Event());
        // Taken after the handler is installed, so that whatever the event object itself allocates
        // is in both counts.
        const std::int64_t live = LiveBlocks();
        if (throughFile) {
            // The target starts with a complete archive, so a size of 0 below proves that the old
            // content was discarded.
            ziptest::WriteFileBytes(targetFile, good.Output);
            EXPECT_EQ(OutcomeOf([&] { engine.FixFile(sourceFile, targetFile); }), Raised);
            EXPECT_EQ(std::filesystem::file_size(targetFile), 0u);
        } else {
            TMemoryStream target;
            EXPECT_EQ(OutcomeOf([&] { engine.FixStream(&source, &target); }), Raised);
            EXPECT_EQ(target.Size(), 0);
        }
        EXPECT_EQ(LiveBlocks(), live) << "blocks of the failed run were not freed";
        EXPECT_TRUE(engine.HoldsNoRun());
        EXPECT_EQ(handler.Calls(), failing) << "events went on after the handler raised";
        EXPECT_EQ(handler.ListedWhenRaised(), keptSoFar) << "a kept entry is listed before its event";

        std::vector<Event> again;
        engine.SetOnFileFound(ziptest::RecordInto(again));
        if (throughFile) {
            engine.FixFile(sourceFile, targetFile);
            EXPECT_EQ(ziptest::ReadFileBytes(targetFile), good.Output);
        } else {
            TMemoryStream target;
            // The source is not rewound after the failed run, so this also shows that the result
            // does not depend on where that run stopped reading.
            engine.FixStream(&source, &target);
            EXPECT_EQ(StreamBytes(target), good.Output);
        }
        // The recording handler refers to the local vector, so it is removed before the vector
        // goes out of scope.
        engine.SetOnFileFound(nullptr);
        EXPECT_EQ(again, good.Events);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, HandlerFault,
                         testing::Values(HandlerFaultCase{"FixStream", Entry::FixStream},
                                         HandlerFaultCase{"FixFile", Entry::FixFile}),
                         CaseName());

} // namespace
} // namespace faults
