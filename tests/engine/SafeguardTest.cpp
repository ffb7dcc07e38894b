// What the engine does where a careless one would lose data or hang: huge
// or odd sources, one file under two names, failing or locked targets,
// output that would pass the classic format's 4 GiB.
#include <gtest/gtest.h>


#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EngineSupport.h"
#include "TestFiles.h"

namespace ziptest {
namespace {

// Drives FixFile and FixStream into refusals and failing writes, then checks the error text, the
// events and the bytes left behind. Calls run inside OutcomeOf, whose result is "returned" after a
// normal return and "class|message" after an exception, so one string covers both. Files are made
// in a temporary folder for each test, and locks are held by a separate object while the engine
// runs. Several checks depend on order inside FixFile: whether the target has been created,
// truncated or written by the time the refusal comes.
std::uint64_t FileSize(const std::string& Name) { return std::filesystem::file_size(Name); }

TEST(LargeSource, IsRefusedWithItsNameAndReasonBeforeAnyBlockIsReserved)
{
    TempDir dir;
    const std::string source = dir.File("huge.zip");
    const std::string target = dir.File("out.zip");
    // Sizes that a 32-bit count would turn negative or wrap to a small one.
    for (const std::uint64_t size : {std::uint64_t{1} << 31, (std::uint64_t{1} << 32) + 40, std::uint64_t{1} << 33}) {
        SCOPED_TRACE(size);
        WriteFileBytes(source, ThreeEntries());
        // Growing the file fills it with zero bytes, so the valid entries stay at its start. Held
        // in a signed 32-bit count, the three sizes would read as -2147483648, 40 and 0.
        std::filesystem::resize_file(source, size);
        TZipFix engine(nullptr);
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        const std::string outcome = OutcomeOf([&] { engine.FixFile(source, target); });
        EXPECT_NE(outcome.find(source), std::string::npos) << outcome;
        // The outcome must differ from the bare message with the file name, so a refusal that adds
        // nothing to it fails here.
        EXPECT_NE(outcome, "EFOpenError|Cannot open file " + source) << "no reason given";
        EXPECT_EQ(outcome.find("Out of memory"), std::string::npos) << outcome;
        EXPECT_TRUE(events.empty());
        // file_size throws for a missing file, so this also requires that FixFile created the
        // target, still empty, although it refused the source.
        EXPECT_EQ(FileSize(target), 0u);
        EXPECT_EQ(FileSize(source), size);
    }
}

struct SameFileCase {
    const char* Name;
    std::string Source;
    std::string Target;
};

TEST(SameFile, TwoNamesOfOneFileAreRefusedBeforeTheTargetIsCreated)
{
    TempDir dir;
    const std::string file = dir.File("in.zip");
    WriteFileBytes(file, ThreeEntries());
    // The path sub/../in.zip is resolved by walking through sub, so the folder must exist for that
    // spelling to reach the file.
    std::filesystem::create_directory(dir.File("sub"));
    std::filesystem::create_hard_link(file, dir.File("hard.zip"));
    std::filesystem::create_symlink(file, dir.File("soft.zip"));
    // Each pair leads to one and the same file, through equal text, a different path, a second
    // directory entry or a link. Comparing the path strings would catch only the first pair.
    const std::vector<SameFileCase> cases = {
        {"same name", file, file},
        {"other spelling", file, dir.File("sub/../in.zip")},
        {"hard link", file, dir.File("hard.zip")},
        {"symbolic link as target", file, dir.File("soft.zip")},
        {"symbolic link as source", dir.File("soft.zip"), file},
    };
    for (const SameFileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TZipFix engine(nullptr);
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        const std::string outcome = OutcomeOf([&] { engine.FixFile(c.Source, c.Target); });
        EXPECT_NE(outcome, "returned");
        EXPECT_NE(outcome.find(c.Target), std::string::npos) << outcome;
        EXPECT_TRUE(events.empty());
        // Creating the target would truncate the source here, since both are one file. The content
        // must therefore survive each case, which also gives the next case an intact input.
        EXPECT_EQ(ReadFileBytes(file), ThreeEntries());
    }
}

TEST(OddSource, FolderFifoAndDeviceAreRefusedWithEFOpenErrorWithoutBlocking)
{
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::exists("/dev/zero"));
    const std::string target = dir.File("out.zip");
    for (const std::string& source : {dir.File("folder"), dir.File("fifo"), std::string("/dev/zero")}) {
        SCOPED_TRACE(source);
        // Opening a FIFO for reading can wait for a writer, and /dev/zero never reaches an end.
        // The call therefore runs in a child with a limit of 30, and an empty outcome means that
        // it did not come back.
        const auto outcome = RunInChild(
            [&] {
                TZipFix engine(nullptr);
                int calls = 0;
                engine.SetOnFileFound([&](TObject*, const String&, bool) { ++calls; });
                std::string result = OutcomeOf([&] { engine.FixFile(source, target); });
                // The number of calls and the target size travel in the returned string, so the
                // parent can check them together with the error.
                return result + "|calls " + std::to_string(calls) + "|target " + std::to_string(FileSize(target));
            },
            30);
        ASSERT_TRUE(outcome.has_value()) << "FixFile did not return";
        const std::string expectedStart = "EFOpenError|Cannot open file " + source;
        EXPECT_EQ(outcome->substr(0, expectedStart.size()), expectedStart) << *outcome;
        // The size stands last and is printed without leading zeros, so this text matches a size
        // of exactly zero.
        EXPECT_NE(outcome->find("|calls 0|target 0"), std::string::npos) << *outcome;
    }
}

TEST(FailingTarget, WritingToAFullDeviceRaisesEWriteError)
{
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    TempDir dir;
    ZipBuilder big;
    big.StoredEntry("big.bin", Bytes(200000, 'b'));
    WriteFileBytes(dir.File("small.zip"), ThreeEntries());
    WriteFileBytes(dir.File("big.zip"), big.Result());
    // /dev/full can be opened, but writes to it fail for lack of space. The error must surface for
    // a short output as well as for one of more than 200000 bytes.
    for (const std::string& source : {dir.File("small.zip"), dir.File("big.zip")}) {
        SCOPED_TRACE(source);
        TZipFix engine(nullptr);
        EXPECT_EQ(OutcomeOf([&] { engine.FixFile(source, "/dev/full"); }), "EWriteError|Stream write error");
    }
}

// A stream that starts at a given position and only counts what it takes.
class CountingStream : public TStream {
public:
    explicit CountingStream(std::int64_t Start) : FPosition(Start) {}
    std::int64_t Position() const override { return FPosition; }
    std::int64_t Size() const override { return FPosition; }
    // Reports each write as complete and drops the data, so a target that stands near 4 GiB needs
    // neither memory nor disk space.
    std::int64_t Write(const void*, std::int64_t Count) override
    {
        FPosition += Count;
        FWritten += Count;
        return Count;
    }
    std::int64_t Written() const noexcept { return FWritten; }

private:
    std::int64_t FPosition;
    std::int64_t FWritten = 0;
};

TEST(OutputLimit, OffsetsThatWouldReach4GiBAreRefusedBeforeTheFirstByte)
{
    const Bytes input = ThreeEntries();
    // The output length comes from a normal run over the same input, which lets the start
    // positions below be placed exactly around the limit.
    const auto length = static_cast<std::int64_t>(Salvage(input).Output.size());
    const std::int64_t limit = std::int64_t{1} << 32;
    struct Case {
        const char* Name;
        std::int64_t Start;
        bool Refused;
    };
    // The first case ends at position 4294967295, the largest unsigned 32-bit value. The second
    // starts below the limit but would cross it halfway through the output, so looking at the
    // start position alone would not refuse it.
    const Case cases[] = {
        {"ends just below 4 GiB", limit - 1 - length, false},
        {"central directory beyond 4 GiB", limit - length / 2, true},
        {"starts at 4 GiB", limit, true},
        {"starts far beyond", limit * 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TZipFix engine(nullptr);
        TMemoryStream source;
        LoadBytes(source, input);
        CountingStream target(c.Start);
        const std::string outcome = OutcomeOf([&] { engine.FixStream(&source, &target); });
        if (c.Refused) {
            EXPECT_NE(outcome, "returned");
            // The prefix "Exception|" has 10 characters, so the outcome must be longer than 20: a
            // bare class name or a very short message fails.
            EXPECT_GT(outcome.size(), std::string("Exception|").size() + 10) << outcome;
            EXPECT_EQ(target.Written(), 0);
        } else {
            EXPECT_EQ(outcome, "returned");
            EXPECT_EQ(target.Written(), length);
        }
    }
}

// Holds a lock on a file through an opening of its own.
class LockHolder {
public:
    LockHolder(const std::string& File, int Operation) : FFd(::open(File.c_str(), O_RDONLY | O_CLOEXEC))
    {
        // A flock lock belongs to the opening and not to the process, so it conflicts with the
        // engine's own opening in this same process. LOCK_NB turns a wait for a lock held
        // elsewhere into an immediate failure.
        if (FFd < 0 || ::flock(FFd, Operation | LOCK_NB) != 0)
            throw std::runtime_error("cannot lock " + File);
    }
    ~LockHolder() { ::close(FFd); }
    // A copy would close the same descriptor a second time, and the first close would already end
    // the lock.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    int FFd;
};

TEST(LockedFiles, LockedTargetIsNeitherTruncatedNorWritten)
{
    TempDir dir;
    const std::string source = dir.File("in.zip");
    const std::string target = dir.File("out.zip");
    WriteFileBytes(source, ThreeEntries());
    const Bytes precious = ToBytes("another program's archive");
    for (const int operation : {LOCK_EX, LOCK_SH}) {
        SCOPED_TRACE(operation == LOCK_EX ? "exclusive" : "shared");
        WriteFileBytes(target, precious);
        // The holder lives until the end of the round, so the next round rewrites the target after
        // this lock is gone.
        LockHolder holder(target, operation);
        TZipFix engine(nullptr);
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        const std::string outcome = OutcomeOf([&] { engine.FixFile(source, target); });
        const std::string expectedStart = "EFCreateError|Cannot create file " + target;
        EXPECT_EQ(outcome.substr(0, expectedStart.size()), expectedStart) << outcome;
        EXPECT_TRUE(events.empty());
        // Opening the target with truncation would empty it before the lock could be tested, so
        // the old bytes remain only if the lock is taken first.
        EXPECT_EQ(ReadFileBytes(target), precious);
    }
}

TEST(LockedFiles, SourceLockedByAWriterIsRefusedWithEFOpenError)
{
    TempDir dir;
    const std::string source = dir.File("in.zip");
    const std::string target = dir.File("out.zip");
    WriteFileBytes(source, ThreeEntries());
    LockHolder holder(source, LOCK_EX);
    TZipFix engine(nullptr);
    const std::string outcome = OutcomeOf([&] { engine.FixFile(source, target); });
    const std::string expectedStart = "EFOpenError|Cannot open file " + source;
    EXPECT_EQ(outcome.substr(0, expectedStart.size()), expectedStart) << outcome;
    // Here the target is not locked, so it exists and is empty after the refusal: it is created
    // before the source is opened.
    EXPECT_EQ(FileSize(target), 0u);
}

} // namespace
} // namespace ziptest
