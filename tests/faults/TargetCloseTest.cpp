// A target file whose close fails, as on a file system that reports a write
// error only then: FixFile raises EWriteError as for a short write, after
// every event, and the target keeps what was handed to it. Every other way
// out of FixFile closes the target too and raises its own error.
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "FailingClose.h"
#include "FaultSupport.h"
#include "TestFiles.h"

namespace faults {
namespace {

using ziptest::ReadFileBytes;
using ziptest::RecordInto;
using ziptest::TempDir;
using ziptest::ToBytes;
using ziptest::WriteFileBytes;

const std::string WriteError = "EWriteError|Stream write error";

// A candidate that is given up, and nothing else: no byte is written.
Bytes NothingKept()
{
    ziptest::LocalHeader nameless;
    nameless.Name.clear();
    return ziptest::ZipBuilder().Header(nameless).Data("xx").Result();
}

struct FailedCloseCase {
    const char* Name;
    Bytes Input;
};

TEST(TargetClose, ThatFailsRaisesEWriteErrorAfterEveryEventAndTheTargetKeepsWhatItWasHanded)
{
    const FailedCloseCase cases[] = {
        {"entries kept", SampleArchive()},
        {"nothing kept", NothingKept()},
    };
    for (const FailedCloseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EngineProbe engine;
        const RunResult good = SalvageWith(engine, c.Input);
        ASSERT_FALSE(good.Events.empty());
        TempDir dir;
        const std::string source = dir.File("damaged.zip");
        const std::string target = dir.File("damaged_repaired.zip");
        WriteFileBytes(source, c.Input);
        WriteFileBytes(target, ToBytes("an older file of the same name"));

        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        {
            const FailingClose failing(target);
            EXPECT_EQ(OutcomeOf([&] { engine.FixFile(source, target); }), WriteError);
            EXPECT_EQ(failing.Closes(), 1);
        }
        EXPECT_EQ(events, good.Events) << "every event comes before the close";
        EXPECT_EQ(ReadFileBytes(target), good.Output) << "the target is left as a short write leaves it";
        EXPECT_EQ(OpenDescriptors(target), 0);
        EXPECT_TRUE(engine.HoldsNoRun());

        events.clear();
        EXPECT_EQ(OutcomeOf([&] { engine.FixFile(source, target); }), "returned");
        EXPECT_EQ(events, good.Events);
        EXPECT_EQ(ReadFileBytes(target), good.Output);
        engine.SetOnFileFound(nullptr);
    }
}

struct WayOutCase {
    const char* Name;
    Bytes Input; // empty: the source does not exist
    bool HandlerRaises;
    std::string Target; // empty: a file in the test's folder
    std::string Outcome; // "%s" stands for the source's name
};

TEST(TargetClose, EveryOtherWayOutClosesTheTargetAndRaisesItsOwnError)
{
    ziptest::ZipBuilder large;
    large.StoredEntry("large.bin", Bytes(200000, 'b'));
    const std::string raised = std::string(typeid(std::runtime_error).name()) + "|the handler gave up";
    const WayOutCase cases[] = {
        {"handler raises", SampleArchive(), true, "", raised},
        {"source missing", {}, false, "", "EFOpenError|Cannot open file %s"},
        {"short write into a full device", large.Result(), false, "/dev/full", WriteError},
        {"gathered bytes refused at the close", SampleArchive(), false, "/dev/full", WriteError},
    };
    for (const WayOutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string source = dir.File("damaged.zip");
        const std::string target = c.Target.empty() ? dir.File("damaged_repaired.zip") : c.Target;
        if (!c.Input.empty())
            WriteFileBytes(source, c.Input);
        if (c.Target.empty())
            WriteFileBytes(target, ToBytes("an older file of the same name"));
        ASSERT_EQ(OpenDescriptors(target), 0);

        EngineProbe engine;
        engine.SetOnFileFound([&c](TObject*, const String&, bool) {
            if (c.HandlerRaises)
                throw std::runtime_error("the handler gave up");
        });
        {
            const FailingClose failing(target);
            EXPECT_EQ(OutcomeOf([&] { engine.FixFile(source, target); }), Format(c.Outcome, source));
            EXPECT_EQ(failing.Closes(), 1) << "the target was not closed once";
        }
        EXPECT_EQ(OpenDescriptors(target), 0);
        EXPECT_TRUE(engine.HoldsNoRun());
    }
}

} // namespace
} // namespace faults
