// The heap running out at one chosen allocation of a run, for every
// allocation the run makes: the engine reports EOutOfMemory "Out of memory",
// writes nothing, frees what it holds and runs again as before.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "CaseName.h"
#include "CountingHeap.h"
#include "FaultSupport.h"

namespace faults {
namespace {

constexpr std::string_view OutOfMemory = "EOutOfMemory|Out of memory";

// Held without heap blocks of its own, so that the blocks alive can be
// compared while it is.
struct ArmedRun {
    std::string_view Outcome;
    bool Fired = false;
    std::int64_t Allocations = 0;
    std::int64_t Written = 0;
};

// Handlers that only count, so that every allocation of a run is the
// engine's: one whose state fits in the event object itself, and one that
// carries more, as a handler bound to an object with several members does.
struct HandlerCase {
    const char* Name;
    std::function<TOnFileFoundEvent(int& Events)> Make;
};

const HandlerCase SmallHandler{"handler_with_one_reference", [](int& Events) -> TOnFileFoundEvent {
                                   return [&Events](TObject*, const String&, bool) { ++Events; };
                               }};
const HandlerCase LargeHandler{"handler_with_more_state", [](int& Events) -> TOnFileFoundEvent {
                                   const std::array<std::int64_t, 4> weights{1, 1, 1, 1};
                                   return [&Events, weights](TObject*, const String&, bool) {
                                       Events += static_cast<int>(weights[0]);
                                   };
                               }};

// One run with the Nth allocation failing.
ArmedRun RunFailingAt(EngineProbe& Engine, TMemoryStream& Source, const HandlerCase& Handler, std::int64_t Nth)
{
    int events = 0;
    Engine.SetOnFileFound(Handler.Make(events));
    TMemoryStream target;
    ArmedRun run;
    {
        FailingAllocation failing(Nth);
        try {
            Engine.FixStream(&Source, &target);
            run.Outcome = "returned";
        } catch (const EOutOfMemory& e) {
            run.Outcome = e.Message() == "Out of memory" ? OutOfMemory : "EOutOfMemory with another message";
        } catch (const std::bad_alloc&) {
            run.Outcome = "std::bad_alloc";
        } catch (...) {
            run.Outcome = "another exception";
        }
        run.Fired = failing.Fired();
        run.Allocations = failing.Allocations();
    }
    Engine.SetOnFileFound(nullptr);
    run.Written = target.Size();
    return run;
}

class MemoryExhaustion : public testing::TestWithParam<HandlerCase> {};

TEST_P(MemoryExhaustion, AtEveryAllocationOfARunRaisesEOutOfMemoryWritesNothingAndFreesTheRecords)
{
    const Bytes input = SampleArchive();
    EngineProbe engine;
    const RunResult good = SalvageWith(engine, input);
    TMemoryStream source;
    LoadBytes(source, input);

    std::int64_t failing = 1;
    for (;; ++failing) {
        SCOPED_TRACE(testing::Message() << "allocation " << failing);
        const std::int64_t live = LiveBlocks();
        const ArmedRun run = RunFailingAt(engine, source, GetParam(), failing);
        const bool freed = LiveBlocks() == live;
        if (!run.Fired) {
            EXPECT_EQ(run.Outcome, "returned");
            break;
        }
        EXPECT_EQ(run.Outcome, OutOfMemory);
        EXPECT_EQ(run.Written, 0);
        EXPECT_TRUE(freed) << "blocks of the failed run were not freed";
        EXPECT_TRUE(engine.HoldsNoRun());
        EXPECT_EQ(SalvageWith(engine, input).Output, good.Output);
        if (failing > 1000)
            FAIL() << "the run does not end when allocations fail";
    }
    // The list, a record per candidate and the long names at least.
    EXPECT_GE(failing, 10);
}

INSTANTIATE_TEST_SUITE_P(Handlers, MemoryExhaustion, testing::Values(SmallHandler, LargeHandler),
                         CaseName());


// The first archive that a process writes: nothing the writer needs may be
// left to an allocation that escapes as std::bad_alloc. The test runs in a
// fresh process of its own, so no earlier run has prepared anything.
void ExitWithVerdictOfTheFirstRuns()
{
    const Bytes input = SampleArchive();
    TMemoryStream source;
    LoadBytes(source, input);
    std::string wrong;
    for (std::int64_t failing = 1; failing <= 1000; ++failing) {
        EngineProbe engine;
        const ArmedRun run = RunFailingAt(engine, source, SmallHandler, failing);
        if (!run.Fired)
            break;
        if (run.Outcome != OutOfMemory)
            wrong += " " + std::to_string(failing) + ": " + std::string(run.Outcome) + ";";
    }
    if (!wrong.empty()) {
        std::fprintf(stderr, "allocations that did not give EOutOfMemory:%s\n", wrong.c_str());
        std::exit(1);
    }
    std::fprintf(stderr, "every failing allocation gave EOutOfMemory\n");
    std::exit(0);
}

TEST(MemoryExhaustionInAFreshProcess, AtEveryAllocationOfTheFirstRunRaisesEOutOfMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithVerdictOfTheFirstRuns(), testing::ExitedWithCode(0), "every failing allocation gave EOutOfMemory");
}

} // namespace
} // namespace faults
