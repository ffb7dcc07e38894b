// The engine as a component: FixFile and FixStream, their failures, the
// event property and ownership.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include "CaseName.h"
#include "EngineSupport.h"
#include "ExpectedTexts.h"
#include "TestFiles.h"
#include "ZipReader.h"

namespace ziptest {
namespace {

const std::string MissingStreamMessage =
    std::string(expected::Title) + " Error - Contact " + expected::SupportAddress + " for further information";

// Watches one file for being opened.
class OpenWatch {
public:
    // The descriptor does not block, so WasOpened can ask without waiting. Only opens after the
    // constructor count, so the file has to be written before the watch is set up. A missing file
    // cannot be watched and raises the exception.
    explicit OpenWatch(const std::string& File) : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (FFd < 0 || ::inotify_add_watch(FFd, File.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch " + File);
    }
    ~OpenWatch() { ::close(FFd); }
    bool WasOpened() const
    {
        // With no event waiting, read returns -1, which counts as not opened. A read that succeeds
        // takes the events out of the queue, so a second call tells only of opens since the first.
        char buffer[4096];
        return ::read(FFd, buffer, sizeof buffer) > 0;
    }

private:
    int FFd;
};

TEST(FixStream, MissingSourceOrDestRaisesTheEnginesMessageAndChangesNothing)
{
    TMemoryStream source;
    LoadBytes(source, ThreeEntries());
    TMemoryStream dest;
    const std::vector<std::pair<TMemoryStream*, TStream*>> calls = {
        {nullptr, &dest}, {&source, nullptr}, {nullptr, nullptr}};
    for (const auto& [from, to] : calls) {
        SCOPED_TRACE(testing::Message() << "source " << (from ? "set" : "missing") << ", dest "
                                        << (to ? "set" : "missing"));
        // Each call gets a new engine, because the check of the skip table below needs one that
        // has not run.
        EngineProbe engine;
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        try {
            engine.FixStream(from, to);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), MissingStreamMessage);
        }
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(dest.Size(), 0);
        EXPECT_TRUE(engine.HoldsNoRun());
        // A filled table holds 4 for byte 0. The 0 shows that the streams are checked before the
        // tables are filled.
        EXPECT_EQ(engine.FHeaderSkip[0], 0) << "the skip tables were filled";
    }
}

TEST(FixStream, OneStreamAsSourceAndDestIsRefusedBeforeAnyWriteAndStaysAsItWas)
{
    ZipBuilder big;
    // 48 entries of 64 KiB make 3 MiB of data, so the refusal is tried on a large stream as well
    // as on one with three entries.
    for (int i = 0; i < 48; ++i)
        big.StoredEntry("entry-" + std::to_string(i), Noise(64 << 10, static_cast<std::uint32_t>(i)));
    for (const Bytes& input : {ThreeEntries(), big.Result()}) {
        SCOPED_TRACE(testing::Message() << input.size() << " bytes");
        TMemoryStream stream;
        LoadBytes(stream, input);
        const std::uint8_t* block = stream.Memory();
        const std::int64_t position = stream.Position();
        EngineProbe engine;
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        try {
            engine.FixStream(&stream, &stream);
            ADD_FAILURE() << "no exception";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), "The source and the target are one stream");
        }
        EXPECT_TRUE(events.empty());
        // An unchanged address shows that the stream's memory was not moved, which comparing the
        // bytes alone would miss.
        EXPECT_EQ(stream.Memory(), block);
        EXPECT_EQ(stream.Position(), position);
        EXPECT_EQ(StreamBytes(stream), input);
        EXPECT_TRUE(engine.HoldsNoRun());

        // The engine runs as before afterwards.
        TMemoryStream target;
        engine.FixStream(&stream, &target);
        EXPECT_EQ(StreamBytes(target), Salvage(input).Output);
    }
}

TEST(FixFile, SalvagesIntoTheTargetAndLeavesNoRunBehind)
{
    TempDir dir;
    WriteFileBytes(dir.File("in.zip"), ThreeEntries());
    EngineProbe engine;
    std::vector<Event> events;
    engine.SetOnFileFound(RecordInto(events));
    engine.FixFile(dir.File("in.zip"), dir.File("out.zip"));

    // The run over files is held against Salvage on the same bytes, so both must give the same
    // events and the same output.
    const RunResult expected = Salvage(ThreeEntries());
    EXPECT_EQ(events, expected.Events);
    EXPECT_EQ(ReadFileBytes(dir.File("out.zip")), expected.Output);
    EXPECT_TRUE(engine.HoldsNoRun());
}

// A handler that changes the event during its first call.
struct HandlerChangeCase {
    const char* Name;
    bool Replaces; // false: the event is cleared
    bool InlineState; // false: the handler's state lives on the heap
    // The handler reads the event back, sets it once more and then calls what it read.
    bool CallsWhatItRead;
    // The first entry's event has already gone to the old handler, so "one" is not expected here.
    std::vector<Event> ToTheNewHandler;
};

// What the changing handler does; it checks its own state after the change.
struct ChangingHandler {
    TZipFix* Engine;
    std::vector<Event>* First;
    TOnFileFoundEvent Next;
    bool CallsWhatItRead;
    // 64 characters are more than common libraries keep inside a std::string, so the text lies on
    // the heap and reading it after the handler was freed is likely to show.
    std::string Label;

    // Const because a lambda that is not mutable holds its captured copy as const.
    void Change() const
    {
        // This replaces the event that holds the running handler. The engine has to keep that
        // handler alive until its call returns, or the members read below would be gone.
        Engine->SetOnFileFound(Next);
        if (!CallsWhatItRead)
            return;
        // A reference, not a copy. What it refers to must still be callable after the event is set
        // once more, and the call through it brings "read" to the new handler before "two" and
        // "three".
        const TOnFileFoundEvent& read = Engine->OnFileFound();
        Engine->SetOnFileFound(Next);
        read(Engine, "read", true);
    }
    // The handler runs on after the event that held it was changed.
    void RunOn(const String& Filename, bool FileInfoIsOK) const
    {
        First->push_back({Filename, FileInfoIsOK});
        EXPECT_EQ(Label, std::string(64, 'h'));
    }
};

TEST(OnFileFound, HandlerThatClearsOrReplacesTheEventSendsLaterCallsWhereItSaysAndTheRunGoesOn)
{
    const HandlerChangeCase cases[] = {
        {"cleared", false, false, false, {}},
        {"replaced", true, false, false, {{"two", true}, {"three", true}}},
        {"cleared by an inline handler", false, true, false, {}},
        {"replaced by an inline handler", true, true, false, {{"two", true}, {"three", true}}},
        {"replaced twice around a read of the event", true, false, true,
         {{"read", true}, {"two", true}, {"three", true}}},
    };
    for (const HandlerChangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TZipFix engine(nullptr);
        std::vector<Event> first;
        std::vector<Event> second;
        // A null Next clears the event, so the entries after the first raise no call at all.
        const ChangingHandler state{&engine, &first, c.Replaces ? RecordInto(second) : nullptr, c.CallsWhatItRead,
                                    std::string(64, 'h')};
        // One pointer is held inside the event itself; a copy of the state is not.
        if (c.InlineState)
            engine.SetOnFileFound([s = &state](TObject*, const String& Filename, bool IsOK) {
                s->Change();
                s->RunOn(Filename, IsOK);
            });
        else
            engine.SetOnFileFound([state](TObject*, const String& Filename, bool IsOK) {
                // Runs on the copy held by the event itself, not on the local state, so the copy
                // must survive Change for RunOn to read its label.
                state.Change();
                state.RunOn(Filename, IsOK);
            });
        TMemoryStream source;
        TMemoryStream target;
        LoadBytes(source, ThreeEntries());
        engine.FixStream(&source, &target);
        EXPECT_EQ(first, (std::vector<Event>{{"one", true}}));
        EXPECT_EQ(second, c.ToTheNewHandler);
        // The event must read back as the handler left it: set after a replacement, empty after a
        // clearing. An engine that put the old handler back after the call would fail here.
        EXPECT_EQ(static_cast<bool>(engine.OnFileFound()), c.Replaces);
        EXPECT_EQ(StreamBytes(target), Salvage(ThreeEntries()).Output);
    }
}

TEST(OnFileFound, HandlerThatSetsTheEventTwiceRunsOnAndOnlyTheLastHandlerIsCalledAfterIt)
{
    TZipFix engine(nullptr);
    std::vector<Event> first;
    std::vector<Event> passed;
    std::vector<Event> last;
    const std::string label(64, 'h');
    // The running handler's state lives on the heap and must outlive both calls.
    engine.SetOnFileFound([&first, &passed, &last, &engine, label](TObject*, const String& Filename, bool FileInfoIsOK) {
        // Gives the handler in the middle heap state of its own. It is replaced before the next
        // entry is reported, so nothing may ever reach passed.
        const std::string passedLabel(64, 'p');
        engine.SetOnFileFound([&passed, passedLabel](TObject*, const String& Name, bool IsOK) {
            passed.push_back({Name + passedLabel, IsOK});
        });
        engine.SetOnFileFound(RecordInto(last));
        first.push_back({Filename, FileInfoIsOK});
        EXPECT_EQ(label, std::string(64, 'h'));
    });
    TMemoryStream source;
    TMemoryStream target;
    LoadBytes(source, ThreeEntries());
    engine.FixStream(&source, &target);
    EXPECT_EQ(first, (std::vector<Event>{{"one", true}}));
    EXPECT_TRUE(passed.empty());
    EXPECT_EQ(last, (std::vector<Event>{{"two", true}, {"three", true}}));
}

TEST(OnFileFound, ReadsAndWritesTheHandler)
{
    TZipFix engine(nullptr);
    EXPECT_FALSE(engine.OnFileFound());
    std::vector<Event> events;
    engine.SetOnFileFound(RecordInto(events));
    EXPECT_TRUE(engine.OnFileFound());
    // Calls the handler that was read back, without a run, to show that it is the one that was set
    // and not merely some handler.
    engine.OnFileFound()(&engine, "direct", true);
    EXPECT_EQ(events, (std::vector<Event>{{"direct", true}}));
}

TEST(SkipTables, AreFilledDuringTheFirstRunOnly)
{
    EngineProbe engine;
    TMemoryStream source;
    LoadBytes(source, ThreeEntries());
    TMemoryStream first;
    engine.FixStream(&source, &first);
    // A byte that is not in the four-byte signature allows a shift of 4. The signature's last
    // byte, 0x04 for a header and 0x08 for a descriptor, has 0, which marks a place where a match
    // may end.
    ASSERT_EQ(engine.FHeaderSkip[0], 4);
    ASSERT_EQ(engine.FHeaderSkip[0x04], 0);
    ASSERT_EQ(engine.FDescriptorSkip[0x08], 0);

    // A mark that a second filling would overwrite; a shorter shift than
    // Horspool's is still a correct one.
    constexpr std::size_t marked = 'x';
    // x occurs in neither signature, so filling would put 4 here. The marks 1 and 2 differ from
    // that and from each other, and only shorten the steps, so the second output must still equal
    // the first.
    engine.FHeaderSkip[marked] = 1;
    engine.FDescriptorSkip[marked] = 2;
    TMemoryStream second;
    engine.FixStream(&source, &second);
    EXPECT_EQ(engine.FHeaderSkip[marked], 1);
    EXPECT_EQ(engine.FDescriptorSkip[marked], 2);
    EXPECT_EQ(StreamBytes(second), StreamBytes(first));
}

// A file that reports more bytes than a read yields: sysfs gives its
// attributes a size of one page and reads them as a few bytes.
std::optional<std::string> ShortReadingFile()
{
    for (const char* name : {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
                             "/sys/kernel/uevent_seqnum"}) {
        // The overloads with an error code report a missing or unreadable entry without throwing,
        // so the loop can go on to the next name.
        std::error_code error;
        if (!std::filesystem::is_regular_file(name, error))
            continue;
        const std::uintmax_t reported = std::filesystem::file_size(name, error);
        // The file is read here to prove that it yields less than it reports; a name alone does
        // not settle that on a given machine.
        if (!error && reported > ReadFileBytes(name).size())
            return name;
    }
    return std::nullopt;
}

// Lets the process reserve only Headroom bytes more address space than it
// holds now.
bool LimitAddressSpace(std::uint64_t Headroom)
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return false;
    // The first number in statm is the process's total size in pages. With 10,000 pages of 4096
    // bytes and 64 MiB of headroom, the limit becomes 40,960,000 + 67,108,864 = 108,068,864 bytes.
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return false;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    // Only the soft limit changes. It holds for the rest of the process, so this belongs in a
    // child process.
    limit.rlim_cur = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + Headroom;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// 64 MiB. The large source is eight times this, 512 MiB, so its block cannot fit whatever the
// process held before.
constexpr std::uint64_t AddressSpaceHeadroom = std::uint64_t{64} << 20;

struct SourceFailureCase {
    const char* Name;
    // Makes the source in Dir and returns its name, or nothing when this
    // machine has no way to make one.
    std::function<std::optional<std::string>(const TempDir& Dir)> MakeSource;
    // The outcome, followed by the source's name when NamesSource is set.
    std::string Outcome;
    bool NamesSource = false;
    bool LimitsAddressSpace = false;
};

// What a test may see of a source: its size, or that it does not exist.
std::string SourceState(const std::string& Name)
{
    // Any error reads as "absent", so a source that was missing before the run and is still
    // missing compares equal.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(Name, error);
    return error ? "absent" : std::to_string(size) + " bytes";
}

class SourceFailure : public testing::TestWithParam<SourceFailureCase> {};

TEST_P(SourceFailure, RaisesItsMessageLeavesAnEmptyTargetAndTouchesNothingElse)
{
    const SourceFailureCase& c = GetParam();
    TempDir dir;
    const std::optional<std::string> made = c.MakeSource(dir);
    if (!made)
        GTEST_SKIP() << "no such source can be made here (one that reads short needs sysfs at /sys)";
    const std::string source = *made;
    const std::string target = dir.File("out.zip");
    // Old contents in the target let the check for 0 bytes tell a target that was emptied from one
    // that was never touched.
    WriteFileBytes(target, ToBytes("an older repair"));
    const std::string sourceBefore = SourceState(source);

    // In a child process, so that the address-space limit binds it alone.
    const std::optional<std::string> seen = RunInChild(
        [&] {
            // A limit that cannot be set comes back as a text that matches no expected outcome, so
            // the test fails instead of passing without the limit.
            if (c.LimitsAddressSpace && !LimitAddressSpace(AddressSpaceHeadroom))
                return std::string("the address space could not be limited");
            TZipFix engine(nullptr);
            int calls = 0;
            engine.SetOnFileFound([&calls](TObject*, const String&, bool) { ++calls; });
            // The child has its own copy of calls, so the count has to travel back inside the
            // returned text. OutcomeOf gives the exception's class and message with a bar between
            // them.
            return OutcomeOf([&] { engine.FixFile(source, target); }) + "\n" + std::to_string(calls) + " events";
        },
        60);
    ASSERT_TRUE(seen.has_value()) << "FixFile did not return";
    EXPECT_EQ(*seen, c.Outcome + (c.NamesSource ? source : "") + "\n0 events");
    // The target has been emptied by the time the source fails, even when the source does not
    // exist.
    EXPECT_EQ(SourceState(target), "0 bytes");
    EXPECT_EQ(SourceState(source), sourceBefore);
}

INSTANTIATE_TEST_SUITE_P(
    FixFile, SourceFailure,
    testing::Values(
        SourceFailureCase{"missing",
                          [](const TempDir& Dir) -> std::optional<std::string> { return Dir.File("missing.zip"); },
                          "EFOpenError|Cannot open file ", true},
        SourceFailureCase{"reads_short", [](const TempDir&) { return ShortReadingFile(); },
                          "EReadError|Stream read error"},
        // Sparse on disk; the block for it is more than the process may reserve.
        SourceFailureCase{"larger_than_the_address_space_left",
                          [](const TempDir& Dir) -> std::optional<std::string> {
                              const std::string name = Dir.File("large.zip");
                              WriteFileBytes(name, ThreeEntries());
                              // Only the size grows; the added range reads as zeros. The entries
                              // at the start must raise no event, since the source cannot be
                              // loaded.
                              std::filesystem::resize_file(name, 8 * AddressSpaceHeadroom);
                              return name;
                          },
                          "EStreamError|Out of memory while expanding memory stream", false, true}),
    CaseName());

TEST(FixFile, TargetInAMissingFolderRaisesEFCreateErrorBeforeTheSourceIsOpened)
{
    TempDir dir;
    WriteFileBytes(dir.File("in.zip"), ThreeEntries());
    const std::string target = dir.File("no such folder/out.zip");
    // With the source missing as well, only the target's failure may show.
    for (const std::string& source : {dir.File("in.zip"), dir.File("missing.zip")}) {
        SCOPED_TRACE(source);
        TZipFix engine(nullptr);
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        std::optional<OpenWatch> watch;
        // A missing source cannot be watched, and the constructor would throw. For that source the
        // exception's type alone shows that the target is created first.
        if (std::filesystem::exists(source))
            watch.emplace(source);
        try {
            engine.FixFile(source, target);
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "Cannot create file " + target);
        }
        EXPECT_TRUE(events.empty());
        if (watch) {
            EXPECT_FALSE(watch->WasOpened()) << "the source was opened";
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("no such folder")));
    }
}

TEST(FixFile, ExistingTargetIsEmptiedAndHoldsOnlyTheNewArchive)
{
    TempDir dir;
    // 3000 equal bytes hold no signature, so nothing is kept and the target must end up empty, as
    // it must for the empty source.
    WriteFileBytes(dir.File("nothing.bin"), Bytes(3000, 'z'));
    WriteFileBytes(dir.File("empty.bin"), {});
    WriteFileBytes(dir.File("in.zip"), ThreeEntries());
    const Bytes oldContents(100000, 'o');
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"nothing.bin", {}}, {"empty.bin", {}}, {"in.zip", Salvage(ThreeEntries()).Output}};
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        // Written again for each source, so every run has old bytes to remove. Any of them left
        // behind the new archive would break the comparison.
        WriteFileBytes(dir.File("out.zip"), oldContents);
        TZipFix engine(nullptr);
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        engine.FixFile(dir.File(source), dir.File("out.zip"));
        EXPECT_EQ(ReadFileBytes(dir.File("out.zip")), expected);
        EXPECT_EQ(events.empty(), expected.empty());
    }
}

// Counts its own destruction.
class CountedZipFix : public TZipFix {
public:
    // Holds a reference to the caller's counter, which must outlive the engine because the
    // destructor still writes to it.
    CountedZipFix(TComponent* Owner, int& Destroyed) : TZipFix(Owner), FDestroyed(Destroyed) {}
    ~CountedZipFix() override { ++FDestroyed; }

private:
    int& FDestroyed;
};

TEST(Ownership, OwnerFreesItsEnginesAndAnEngineFreedFirstLeavesItsOwner)
{
    // Declared outside the block, so the count can still be written and read after the owner is
    // destroyed at its end.
    int destroyed = 0;
    {
        TComponent owner(nullptr);
        auto* engine = new CountedZipFix(&owner, destroyed);
        // No pointer is kept: the owner deletes this engine when it is destroyed.
        new CountedZipFix(&owner, destroyed);
        ASSERT_EQ(owner.ComponentCount(), 2);
        EXPECT_EQ(owner.Components(0), engine);
        EXPECT_EQ(engine->Owner(), &owner);

        // The engine has to take itself off its owner's list here. Otherwise the owner would
        // delete it again at the end of the block, and the final count of 2 could not hold.
        delete engine;
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(owner.ComponentCount(), 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(Ownership, EngineWithoutOwnerAfterARunNeedsNothingReleased)
{
    TempDir dir;
    WriteFileBytes(dir.File("in.zip"), ThreeEntries());
    // With no owner, the caller has to delete the engine. Nothing is checked after the delete;
    // memory that a run left allocated would show only under a tool that tracks it.
    auto* engine = new TZipFix(nullptr);
    EXPECT_EQ(engine->Owner(), nullptr);
    engine->FixFile(dir.File("in.zip"), dir.File("out.zip"));
    delete engine;
}

} // namespace
} // namespace ziptest
