// A handler of OnFileFound that raises at one chosen event, for every event
// of a run: the exception passes unchanged, nothing is written, the records
// are freed and the engine runs again as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "CountingHeap.h"
#include "FaultSupport.h"
#include "TestFiles.h"

namespace faults {
namespace {

class HandlerFailure : public std::runtime_error {
public:
    HandlerFailure() : std::runtime_error("the handler gave up") {}
};

// A handler that raises at its Nth call and counts the calls it sees.
class RaisingHandler {
public:
    explicit RaisingHandler(int Nth) : FNth(Nth) {}
    TOnFileFoundEvent Event()
    {
        return [this](TObject*, const String&, bool) {
            if (++FCalls == FNth)
                throw HandlerFailure();
        };
    }
    int Calls() const noexcept { return FCalls; }

private:
    int FNth;
    int FCalls = 0;
};

const std::string Raised = std::string(typeid(HandlerFailure).name()) + "|the handler gave up";

TEST(HandlerFault, RaisingAtAnyEventOfFixStreamWritesNothingAndFreesTheRecords)
{
    const Bytes input = SampleArchive();
    WatchedEngine engine;
    const GoodRun good = SalvageWith(engine, input);
    const int events = static_cast<int>(good.Events.size());
    ASSERT_GE(events, 7);

    TMemoryStream source;
    LoadBytes(source, input);
    for (int failing = 1; failing <= events; ++failing) {
        SCOPED_TRACE(testing::Message() << "event " << failing << " of " << events);
        RaisingHandler handler(failing);
        engine.SetOnFileFound(handler.Event());
        const std::int64_t live = LiveBlocks();
        {
            TMemoryStream target;
            EXPECT_EQ(OutcomeOf([&] { engine.FixStream(&source, &target); }), Raised);
            EXPECT_EQ(target.Size(), 0);
        }
        EXPECT_EQ(LiveBlocks(), live) << "blocks of the failed run were not freed";
        EXPECT_TRUE(engine.HoldsNoRun());
        EXPECT_EQ(handler.Calls(), failing) << "events went on after the handler raised";
        engine.SetOnFileFound(nullptr);
        EXPECT_EQ(SalvageWith(engine, input).Output, good.Output);
    }
}

TEST(HandlerFault, RaisingAtAnyEventOfFixFileLeavesAnEmptyTargetAndAReusableEngine)
{
    using ziptest::ReadFileBytes;
    const Bytes input = SampleArchive();
    ziptest::TempDir dir;
    const std::string source = dir.File("damaged.zip");
    const std::string target = dir.File("damaged_repaired.zip");
    ziptest::WriteFileBytes(source, input);
    WatchedEngine engine;
    const GoodRun good = SalvageWith(engine, input);
    const int events = static_cast<int>(good.Events.size());

    for (int failing = 1; failing <= events; ++failing) {
        SCOPED_TRACE(testing::Message() << "event " << failing << " of " << events);
        ziptest::WriteFileBytes(target, good.Output);
        RaisingHandler handler(failing);
        engine.SetOnFileFound(handler.Event());
        const std::int64_t live = LiveBlocks();
        EXPECT_EQ(OutcomeOf([&] { engine.FixFile(source, target); }), Raised);
        EXPECT_EQ(LiveBlocks(), live) << "blocks of the failed run were not freed";
        EXPECT_TRUE(engine.HoldsNoRun());
        EXPECT_EQ(std::filesystem::file_size(target), 0u);

        std::vector<Event> again;
        engine.SetOnFileFound([&again](TObject*, const String& Filename, bool FileInfoIsOK) {
            again.push_back({Filename, FileInfoIsOK});
        });
        engine.FixFile(source, target);
        engine.SetOnFileFound(nullptr);
        EXPECT_EQ(again, good.Events);
        EXPECT_EQ(ReadFileBytes(target), good.Output);
    }
}

} // namespace
} // namespace faults
