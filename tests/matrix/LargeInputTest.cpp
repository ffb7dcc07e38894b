// Inputs at the edges of the engine's size limits: a source of 2 GiB, and
// more entries than the classic end record can count.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "DriverRun.h"
#include "TestFiles.h"
#include "ZipFix.h"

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
    std::filesystem::resize_file(source, std::uintmax_t{1} << 31);

    const DriverRun run = RunSalvageFile(source, target);
    EXPECT_EQ(run.ExitCode, 1) << run.Output << run.Errors;
    EXPECT_EQ(run.Output, "") << "no entry may be reported";
    EXPECT_NE(run.Errors.find("Cannot open file " + source), std::string::npos) << run.Errors;
    EXPECT_NE(run.Errors.find("2 GiB"), std::string::npos) << "the message says why: " << run.Errors;
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
    EXPECT_LT(run.PeakResidentKiB, SmallResidentKiB);
}

// Counts the entries of the archive named by the first argument after
// testzip(), and checks that their names are e00000, e00001, ... in order.
const char* const PythonCounter = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit('CRC error in ' + bad)
    names = z.namelist()
    if names != ['e%05d' % i for i in range(len(names))]:
        sys.exit('names out of order')
    print(len(names))
)";

std::size_t CountLinesEndingWith(const std::string& text, const std::string& ending)
{
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (line.size() >= ending.size() && line.substr(line.size() - ending.size()) == ending)
            ++count;
        start = end + 1;
    }
    return count;
}

TEST(LargeInput, SeventyThousandKeptEntriesAreAllReadByUnzipPythonAnd7z)
{
    for (const char* program : {"unzip", "python3", "7z"})
        ASSERT_TRUE(HasProgram(program)) << program << " is missing: the install step must bring it";
    constexpr int Entries = 70000;
    TempDir dir;
    ZipBuilder archive;
    for (int i = 0; i < Entries; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "e%05d", i);
        archive.StoredEntry(name, std::string_view(name + 1, 5));
    }
    WriteFileBytes(dir.File("many.zip"), archive.Result());
    WriteFileBytes(dir.File("count.py"), ToBytes(PythonCounter));

    std::size_t kept = 0;
    TZipFix engine(nullptr);
    engine.SetOnFileFound([&kept](TObject*, const String&, bool FileInfoIsOK) { kept += FileInfoIsOK; });
    engine.FixFile(dir.File("many.zip"), dir.File("repaired.zip"));
    ASSERT_EQ(kept, std::size_t{Entries});

    const CommandResult unzip = RunShell("unzip -t repaired.zip", dir.Path());
    EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output.substr(0, 2000);
    EXPECT_EQ(CountLinesEndingWith(unzip.Output, "   OK"), std::size_t{Entries});

    const CommandResult python = RunShell("python3 count.py repaired.zip", dir.Path());
    EXPECT_EQ(python.ExitCode, 0) << python.Output;
    EXPECT_EQ(python.Output, std::to_string(Entries) + "\n");

    const CommandResult sevenZip = RunShell("7z t repaired.zip", dir.Path());
    EXPECT_EQ(sevenZip.ExitCode, 0) << sevenZip.Output;
    EXPECT_NE(sevenZip.Output.find("Everything is Ok"), std::string::npos) << sevenZip.Output;
    EXPECT_NE(sevenZip.Output.find("Files: " + std::to_string(Entries) + "\n"), std::string::npos) << sevenZip.Output;
}

} // namespace
