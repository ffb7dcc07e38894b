// Round trips through real archivers: archives made by Info-ZIP zip,
// Python's zipfile and bsdtar lose their central directory, the engine
// rebuilds them, and unzip and Python's zipfile must accept every kept entry.
#include <gtest/gtest.h>

#include "CaseName.h"
#include "EngineSupport.h"
#include "TestFiles.h"
#include "ZipReader.h"

namespace ziptest {
namespace {

// Stored where the archivers above store them.
const std::string PythonFiles = "a.txt empty rnd.bin:stored d d/x.txt:stored";

struct RoundTripCase {
    const char* Name;
    const char* Tool;
    // Run in the folder of the files; writes ../archive.zip.
    std::string Command;
    std::vector<std::string> Kept;
    std::vector<std::string> GivenUp;
};

void WriteSourceFiles(const TempDir& dir)
{
    std::filesystem::create_directories(dir.Path() / "files" / "d");
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "The quick brown fox jumps over the lazy dog.\n";
    WriteFileBytes(dir.File("files/a.txt"), ToBytes(text));
    WriteFileBytes(dir.File("files/empty"), {});
    WriteFileBytes(dir.File("files/rnd.bin"), Noise(3000));
    WriteFileBytes(dir.File("files/d/x.txt"), ToBytes("x\n"));
    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "data\n";
    WriteFileBytes(dir.File("files/-"), ToBytes(lines));
    WriteFileBytes(dir.File("writer.py"), ToBytes(PythonZipWriter));
    WriteFileBytes(dir.File("checker.py"), ToBytes(PythonZipChecker));
}

std::string Lines(const std::vector<std::string>& names)
{
    std::string lines;
    for (const auto& name : names)
        lines += name + "\n";
    return lines;
}

class RealReaders : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RealReaders, AcceptEveryEntryTheEngineKeepsFromAnArchiveWithoutCentralDirectory)
{
    const RoundTripCase& c = GetParam();
    for (const char* program : {c.Tool, "unzip", "python3"})
        ASSERT_TRUE(HasProgram(program)) << program << " is missing; install it to run this test";
    TempDir dir;
    WriteSourceFiles(dir);

    const CommandResult made = RunShell(c.Command, dir.Path() / "files");
    ASSERT_EQ(made.ExitCode, 0) << c.Command << "\n" << made.Output;
    const Bytes archive = ReadFileBytes(dir.File("archive.zip"));
    const std::uint64_t localEnd = LocalEntriesEnd(archive);
    ASSERT_GT(localEnd, 0u);
    WriteFileBytes(dir.File("cut.zip"), Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(localEnd)));

    TZipFix engine(nullptr);
    std::vector<Event> events;
    engine.SetOnFileFound(RecordInto(events));
    engine.FixFile(dir.File("cut.zip"), dir.File("repaired.zip"));
    EXPECT_EQ(KeptNames(events), c.Kept);
    EXPECT_EQ(GivenUpNames(events), c.GivenUp);

    if (c.Kept.empty()) {
        EXPECT_EQ(std::filesystem::file_size(dir.File("repaired.zip")), 0u);
        return;
    }
    EXPECT_NO_THROW(ReadRebuiltArchive(ReadFileBytes(dir.File("repaired.zip"))));
    const CommandResult unzip = RunShell("unzip -t repaired.zip", dir.Path());
    EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output;
    const CommandResult python = RunShell("python3 checker.py repaired.zip files", dir.Path());
    EXPECT_EQ(python.ExitCode, 0) << python.Output;
    EXPECT_EQ(python.Output, Lines(KeptNames(events)));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, RealReaders,
    testing::Values(
        RoundTripCase{"zip_to_a_file", "zip", "zip -q -X ../archive.zip a.txt empty rnd.bin d d/x.txt",
                      {"a.txt", "empty", "rnd.bin", "d/", "d/x.txt"}, {}},
        // Streamed output has data descriptors; the last one ends where the
        // input now ends, so it is not found. Random data deflated grows.
        RoundTripCase{"zip_streamed_to_a_pipe", "zip", "zip -q -X -fz- - a.txt empty rnd.bin d/x.txt | cat > ../archive.zip",
                      {"a.txt", "empty"}, {"rnd.bin", "d/x.txt"}},
        RoundTripCase{"zip_from_standard_input_to_a_pipe", "zip",
                      "cat ./- | zip -q -X -fz- - - a.txt | cat > ../archive.zip", {"-"}, {"a.txt"}},
        // Zip64 descriptors are 24 bytes: read as 16 the sizes no longer fit.
        RoundTripCase{"zip_from_standard_input_with_zip64_descriptor", "zip",
                      "cat ./- | zip -q -X - - a.txt | cat > ../archive.zip", {}, {"-", "a.txt"}},
        // An empty file deflated takes 2 bytes, more than its size.
        RoundTripCase{"python_zipfile_to_a_file", "python3", "python3 ../writer.py ../archive.zip seekable " + PythonFiles,
                      {"a.txt", "rnd.bin", "d/", "d/x.txt"}, {"empty"}},
        RoundTripCase{"python_zipfile_without_seek", "python3", "python3 ../writer.py ../archive.zip unseekable " + PythonFiles,
                      {"a.txt", "rnd.bin", "d/"}, {"empty", "d/x.txt"}},
        RoundTripCase{"bsdtar_deflated", "bsdtar", "bsdtar --format zip -cf ../archive.zip a.txt empty rnd.bin d",
                      {"a.txt", "d/"}, {"empty", "rnd.bin", "d/x.txt"}},
        RoundTripCase{"bsdtar_stored_to_a_pipe", "bsdtar",
                      "bsdtar --format zip --options zip:compression=store -cf - a.txt empty rnd.bin d | cat > ../archive.zip",
                      {"a.txt", "empty", "rnd.bin", "d/"}, {"d/x.txt"}}),
    CaseName());

} // namespace
} // namespace ziptest
