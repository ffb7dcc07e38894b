// What the engine does where a careless one would lose data or hang: huge
// or odd sources, one file under two names, failing or locked targets,
// archives beyond the classic format's limits.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EngineSupport.h"
#include "TestFiles.h"
#include "ZipReader.h"

namespace ziptest {
namespace {

std::uint64_t FileSize(const std::string& name) { return std::filesystem::file_size(name); }

// "class|message" of what FixFile raised, or "no exception".
std::string OutcomeOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const EWriteError& e) {
        return "EWriteError|" + e.Message();
    } catch (const EFOpenError& e) {
        return "EFOpenError|" + e.Message();
    } catch (const EFCreateError& e) {
        return "EFCreateError|" + e.Message();
    } catch (const Exception& e) {
        return "Exception|" + e.Message();
    }
    return "no exception";
}

// Runs Body in a child process and returns what it returned, or nothing
// when the child has not finished within Seconds (it is then killed).
std::optional<std::string> RunInChild(const std::function<std::string()>& body, int seconds)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = body();
        } catch (...) {
            result = "unexpected exception";
        }
        const ssize_t ignored = ::write(fds[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    bool finished = false;
    for (int waited = 0; waited < seconds * 10; ++waited) {
        pollfd poller{fds[0], POLLIN, 0};
        if (::poll(&poller, 1, 100) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got <= 0) {
            finished = true;
            break;
        }
        result.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (!finished)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!finished)
        return std::nullopt;
    return result;
}

TEST(LargeSource, IsRefusedWithItsNameAndReasonBeforeAnyBlockIsReserved)
{
    TempDir dir;
    const std::string source = dir.File("huge.zip");
    const std::string target = dir.File("out.zip");
    // Sizes that a 32-bit count would turn negative or wrap to a small one.
    for (const std::uint64_t size : {std::uint64_t{1} << 31, (std::uint64_t{1} << 32) + 40, std::uint64_t{1} << 33}) {
        SCOPED_TRACE(size);
        WriteFileBytes(source, ThreeEntries());
        std::filesystem::resize_file(source, size);
        TZipFix engine(nullptr);
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        const std::string outcome = OutcomeOf([&] { engine.FixFile(source, target); });
        EXPECT_NE(outcome.find(source), std::string::npos) << outcome;
        EXPECT_NE(outcome, "EFOpenError|Cannot open file " + source) << "no reason given";
        EXPECT_EQ(outcome.find("Out of memory"), std::string::npos) << outcome;
        EXPECT_TRUE(events.empty());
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
    std::filesystem::create_directory(dir.File("sub"));
    std::filesystem::create_hard_link(file, dir.File("hard.zip"));
    std::filesystem::create_symlink(file, dir.File("soft.zip"));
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
        EXPECT_NE(outcome, "no exception");
        EXPECT_NE(outcome.find(c.Target), std::string::npos) << outcome;
        EXPECT_TRUE(events.empty());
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
        const auto outcome = RunInChild(
            [&] {
                TZipFix engine(nullptr);
                int calls = 0;
                engine.SetOnFileFound([&](TObject*, const String&, bool) { ++calls; });
                std::string result = OutcomeOf([&] { engine.FixFile(source, target); });
                return result + "|calls " + std::to_string(calls) + "|target " + std::to_string(FileSize(target));
            },
            30);
        ASSERT_TRUE(outcome.has_value()) << "FixFile did not return";
        const std::string expectedStart = "EFOpenError|Cannot open file " + source;
        EXPECT_EQ(outcome->substr(0, expectedStart.size()), expectedStart) << *outcome;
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
    for (const std::string& source : {dir.File("small.zip"), dir.File("big.zip")}) {
        SCOPED_TRACE(source);
        TZipFix engine(nullptr);
        EXPECT_EQ(OutcomeOf([&] { engine.FixFile(source, "/dev/full"); }), "EWriteError|Stream write error");
    }
}

// Takes every write whole, except write number Failing, which it takes
// ShortBy bytes short; counts the writes that come after that one.
class ShortWriteStream : public TStream {
public:
    ShortWriteStream(int Failing, std::int64_t ShortBy) : FFailing(Failing), FShortBy(ShortBy) {}

    std::int64_t Position() const override { return FSize; }
    std::int64_t Size() const override { return FSize; }
    std::int64_t Write(const void*, std::int64_t Count) override
    {
        const int index = FWrites++;
        if (index > FFailing)
            ++FWritesAfterFailure;
        const std::int64_t taken = index == FFailing ? std::max<std::int64_t>(Count - FShortBy, 0) : Count;
        FSize += taken;
        return taken;
    }

    int Writes() const noexcept { return FWrites; }
    int WritesAfterFailure() const noexcept { return FWritesAfterFailure; }

private:
    int FFailing;
    std::int64_t FShortBy;
    int FWrites = 0;
    int FWritesAfterFailure = 0;
    std::int64_t FSize = 0;
};

TEST(FailingTarget, ShortOrFailedWriteRaisesEWriteErrorAtOnce)
{
    ZipBuilder input;
    input.StoredEntry("one", "1").StoredEntry("two", "22");
    // Writes: two local parts, two central headers, end record, comment.
    ShortWriteStream counting(-1, 0);
    {
        EngineProbe engine;
        TMemoryStream source;
        LoadBytes(source, input.Result());
        engine.FixStream(&source, &counting);
    }
    ASSERT_GE(counting.Writes(), 4);
    for (int failing = 0; failing < counting.Writes(); ++failing) {
        for (const std::int64_t shortBy : {std::int64_t{1}, std::int64_t{1} << 20}) {
            SCOPED_TRACE(testing::Message() << "write " << failing << " short by " << shortBy);
            EngineProbe engine;
            TMemoryStream source;
            LoadBytes(source, input.Result());
            ShortWriteStream target(failing, shortBy);
            EXPECT_EQ(OutcomeOf([&] { engine.FixStream(&source, &target); }), "EWriteError|Stream write error");
            EXPECT_EQ(target.WritesAfterFailure(), 0);
            EXPECT_TRUE(engine.HoldsNoRun());
        }
    }
}

// A stream that starts at a given position and only counts what it takes.
class CountingStream : public TStream {
public:
    explicit CountingStream(std::int64_t Start) : FPosition(Start) {}
    std::int64_t Position() const override { return FPosition; }
    std::int64_t Size() const override { return FPosition; }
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
    const auto length = static_cast<std::int64_t>(Salvage(input).Output.size());
    const std::int64_t limit = std::int64_t{1} << 32;
    struct Case {
        const char* Name;
        std::int64_t Start;
        bool Refused;
    };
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
            EXPECT_NE(outcome, "no exception");
            EXPECT_GT(outcome.size(), std::string("Exception|").size() + 10) << outcome;
            EXPECT_EQ(target.Written(), 0);
        } else {
            EXPECT_EQ(outcome, "no exception");
            EXPECT_EQ(target.Written(), length);
        }
    }
}

Bytes ManyEmptyEntries(int count)
{
    ZipBuilder b;
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "e%05d", i);
        b.StoredEntry(name, "");
    }
    return b.Result();
}

// Python's zipfile: the number of entries, or the failure.
std::string PythonEntryCount(const TempDir& dir, const std::string& archive)
{
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    bad = z.testzip()\n"
        "    print('bad ' + bad if bad else len(z.infolist()))\n";
    WriteFileBytes(dir.File("count.py"), ToBytes(script));
    const CommandResult result = RunShell("python3 count.py " + ShellQuoted(archive), dir.Path());
    return result.Output;
}

TEST(ManyEntries, MoreThan65535WriteZip64RecordsBeforeTheEndRecord)
{
    ASSERT_TRUE(HasProgram("python3")) << "python3 is needed to check the archive";
    ASSERT_TRUE(HasProgram("unzip")) << "unzip is needed to check the archive";
    TempDir dir;
    for (const int count : {65535, 65536, 65539}) {
        SCOPED_TRACE(count);
        const Bytes output = SalvageWithoutHandler(ManyEmptyEntries(count));
        const RebuiltArchive archive = ReadRebuiltArchive(output);
        ASSERT_EQ(archive.Entries.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(archive.Entries.back().Name, (count == 65535 ? "e65534" : count == 65536 ? "e65535" : "e65538"));
        if (count <= 65535) {
            EXPECT_FALSE(archive.Zip64.has_value());
            EXPECT_EQ(archive.TotalEntries, count);
            EXPECT_EQ(archive.DiskEntries, count);
        } else {
            ASSERT_TRUE(archive.Zip64.has_value());
            const Zip64EndRecords& zip64 = *archive.Zip64;
            EXPECT_EQ(archive.TotalEntries, 0xFFFF);
            EXPECT_EQ(archive.DiskEntries, 0xFFFF);
            EXPECT_EQ(zip64.RecordSize, 44u);
            EXPECT_GE(zip64.VersionNeeded, 45);
            EXPECT_EQ(zip64.DiskNumber, 0u);
            EXPECT_EQ(zip64.DirectoryDisk, 0u);
            EXPECT_EQ(zip64.DiskEntries, static_cast<std::uint64_t>(count));
            EXPECT_EQ(zip64.TotalEntries, static_cast<std::uint64_t>(count));
            EXPECT_EQ(zip64.LocatorDisk, 0u);
            EXPECT_EQ(zip64.LocatorRecordOffset, zip64.RecordOffset);
            EXPECT_EQ(zip64.TotalDisks, 1u);
        }
        const std::string file = dir.File("many.zip");
        WriteFileBytes(file, output);
        EXPECT_EQ(PythonEntryCount(dir, file), std::to_string(count) + "\n");
        const CommandResult unzip = RunShell("unzip -tqq " + ShellQuoted(file), dir.Path());
        EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output;
    }
}

// Holds a lock on a file through an opening of its own.
class LockHolder {
public:
    LockHolder(const std::string& file, int operation) : FFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (FFd < 0 || ::flock(FFd, operation | LOCK_NB) != 0)
            throw std::runtime_error("cannot lock " + file);
    }
    ~LockHolder() { ::close(FFd); }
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
        LockHolder holder(target, operation);
        TZipFix engine(nullptr);
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        const std::string outcome = OutcomeOf([&] { engine.FixFile(source, target); });
        const std::string expectedStart = "EFCreateError|Cannot create file " + target;
        EXPECT_EQ(outcome.substr(0, expectedStart.size()), expectedStart) << outcome;
        EXPECT_TRUE(events.empty());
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
    EXPECT_EQ(FileSize(target), 0u);
}

} // namespace
} // namespace ziptest
