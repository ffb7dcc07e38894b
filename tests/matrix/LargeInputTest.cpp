// Inputs at the edges of the engine's size limits: a source of 2 GiB, and
// about as many entries as the classic end record can count, or more.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "DriverRun.h"
#include "TestFiles.h"
#include "ZipFix.h"
#include "ZipReader.h"

namespace {

using namespace ziptest;

// A small program's resident set: the 2 GiB source must never be reserved.
constexpr long SmallResidentKiB = 64 * 1024;

TEST(LargeInput, SparseSourceOf2GiBIsRefusedWithItsNameAndLeavesAnEmptyTargetAndLittleMemory)
{
    TempDir dir;
    const std::string source = dir.File("huge.zip");
    const std::string target = dir.File("huge_repaired.zip");
    ZipBuilder archive;
    archive.StoredEntry("first.txt", "the only entry");
    WriteFileBytes(source, archive.Result());
    // Growing the file keeps the entry at its start and adds a hole up to 2^31 = 2,147,483,648
    // bytes, one more than a signed 32-bit size can hold. Since a whole entry is there to be
    // found, an empty report shows that the size alone led to the refusal.
    std::filesystem::resize_file(source, std::uintmax_t{1} << 31);

    const DriverRun run = RunSalvageFile(source, target);
    EXPECT_EQ(run.ExitCode, 1) << run.Output << run.Errors;
    EXPECT_EQ(run.Output, "") << "no entry may be reported";
    EXPECT_NE(run.Errors.find("Cannot open file " + source), std::string::npos) << run.Errors;
    EXPECT_NE(run.Errors.find("2 GiB"), std::string::npos) << "the message says why: " << run.Errors;
    // The target is expected to exist although the source is refused, so its presence alone does
    // not tell a caller that anything was salvaged.
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
    EXPECT_LT(run.PeakResidentKiB, SmallResidentKiB);
}

// Walks the text line by line without copying it. A last line without a newline counts too: "a
// OK\nb OK" with the ending " OK" gives 2.
std::size_t CountLinesEndingWith(const std::string& Text, const std::string& Ending)
{
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < Text.size()) {
        std::size_t end = Text.find('\n', start);
        if (end == std::string::npos)
            end = Text.size();
        const std::string_view line(Text.data() + start, end - start);
        if (line.size() >= Ending.size() && line.substr(line.size() - Ending.size()) == Ending)
            ++count;
        // For an unterminated last line this is Text.size() + 1, which ends the loop.
        start = end + 1;
    }
    return count;
}

struct ManyEntriesCase {
    int Entries;
    // Each entry holds the five digits of its name, or nothing.
    bool WithData;
    // Names count from zero, so 65536 entries end with "e65535".
    const char* LastName;
};

// Past 65,535 entries the end record's counts hold 0xFFFF and zip64 end
// records before it hold the real ones.
TEST(LargeInput, AroundAndPast65535EntriesEveryEntryIsReadByUnzipPythonAnd7z)
{
    for (const char* program : {"unzip", "python3", "7z"})
        ASSERT_TRUE(HasProgram(program)) << program << " is missing: the install step must bring it";
    // 65535 is the largest count that fits the 16-bit fields and must still come without zip64
    // records, although it equals 0xFFFF. 65536 is the first that does not fit. Cut to 16 bits,
    // the larger counts would be 0, 3 and 4464, so a truncated count cannot pass for the real one.
    const ManyEntriesCase cases[] = {
        {65535, false, "e65534"},
        {65536, false, "e65535"},
        {65539, false, "e65538"},
        {70000, true, "e69999"},
    };
    TempDir dir;
    WriteFileBytes(dir.File("count.py"), ToBytes(PythonEntryCounter));
    for (const ManyEntriesCase& c : cases) {
        SCOPED_TRACE(c.Entries);
        const auto entries = static_cast<std::size_t>(c.Entries);
        ZipBuilder archive;
        for (int i = 0; i < c.Entries; ++i) {
            char name[16];
            // The letter, five digits and the terminating null take 7 of the 16 bytes. With data,
            // name + 1 skips the letter, so entry 42 is named "e00042" and holds "00042".
            std::snprintf(name, sizeof name, "e%05d", i);
            archive.StoredEntry(name, c.WithData ? std::string_view(name + 1, 5) : std::string_view());
        }
        WriteFileBytes(dir.File("many.zip"), archive.Result());

        std::size_t kept = 0;
        TZipFix engine(nullptr);
        // The flag adds 1 for a kept entry and 0 for one given up.
        engine.SetOnFileFound([&kept](TObject*, const String&, bool FileInfoIsOK) { kept += FileInfoIsOK; });
        engine.FixFile(dir.File("many.zip"), dir.File("repaired.zip"));
        ASSERT_EQ(kept, entries);

        const RebuiltArchive rebuilt = ReadRebuiltArchive(ReadFileBytes(dir.File("repaired.zip")));
        ASSERT_EQ(rebuilt.Entries.size(), entries);
        EXPECT_EQ(rebuilt.Entries.back().Name, c.LastName);
        // The counts are compared with the real number only here; past the limit they hold the
        // 0xFFFF marker and the zip64 fields are checked instead.
        if (c.Entries <= 65535) {
            EXPECT_FALSE(rebuilt.Zip64.has_value());
            EXPECT_EQ(rebuilt.TotalEntries, c.Entries);
            EXPECT_EQ(rebuilt.DiskEntries, c.Entries);
        } else {
            ASSERT_TRUE(rebuilt.Zip64.has_value());
            const Zip64EndRecords& zip64 = *rebuilt.Zip64;
            EXPECT_EQ(rebuilt.TotalEntries, 0xFFFF);
            EXPECT_EQ(rebuilt.DiskEntries, 0xFFFF);
            // The size field leaves out the signature and itself: 56 bytes of record less 4 and 8
            // give 44.
            EXPECT_EQ(zip64.RecordSize, 44u);
            // 45 stands for version 4.5 of the ZIP specification, the first with zip64.
            EXPECT_GE(zip64.VersionNeeded, 45);
            EXPECT_EQ(zip64.DiskNumber, 0u);
            EXPECT_EQ(zip64.DirectoryDisk, 0u);
            EXPECT_EQ(zip64.DiskEntries, entries);
            EXPECT_EQ(zip64.TotalEntries, entries);
            EXPECT_EQ(zip64.LocatorDisk, 0u);
            // A reader finds the zip64 record through the locator, so the two offsets must agree.
            EXPECT_EQ(zip64.LocatorRecordOffset, zip64.RecordOffset);
            EXPECT_EQ(zip64.TotalDisks, 1u);
        }

        const CommandResult unzip = RunShell("unzip -t repaired.zip", dir.Path());
        // The output has a line for each entry, so a failure shows only its first 2000 characters.
        EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output.substr(0, 2000);
        EXPECT_EQ(CountLinesEndingWith(unzip.Output, "   OK"), entries);

        const CommandResult python = RunShell("python3 count.py repaired.zip", dir.Path());
        EXPECT_EQ(python.ExitCode, 0) << python.Output;
        EXPECT_EQ(python.Output, std::to_string(c.Entries) + "\n");

        const CommandResult sevenZip = RunShell("7z t repaired.zip", dir.Path());
        EXPECT_EQ(sevenZip.ExitCode, 0) << sevenZip.Output;
        EXPECT_NE(sevenZip.Output.find("Everything is Ok"), std::string::npos) << sevenZip.Output;
        // The newline in the searched text makes the count match in full, not just as the start of
        // a longer number.
        EXPECT_NE(sevenZip.Output.find("Files: " + std::to_string(c.Entries) + "\n"), std::string::npos)
            << sevenZip.Output;
    }
}

} // namespace
