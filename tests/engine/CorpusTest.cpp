// The engine over the odd and damaged archives of public test suites.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineSupport.h"
#include "TestFiles.h"
#include "ZipReader.h"

namespace ziptest {
namespace {

// Runs the engine over the regular files below a corpus folder and checks each result against the
// events raised during the run. The folder is listed recursively and sorted, then each file goes
// through a fresh engine into one reused target. A file with no kept entry must leave that target
// empty. Otherwise the output is parsed back, its entry names are compared with the kept ones in
// order, and its local parts are compared with the input. A missing folder skips the test, while
// an empty one fails it.
std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& Folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void ExpectEntriesAsTheScanKeptThem(const RebuiltArchive& Archive, const std::vector<Event>& Events)
{
    EXPECT_EQ(Archive.Comment, ArchiveComment());
    std::vector<std::string> names;
    for (const CentralEntry& entry : Archive.Entries) {
        names.push_back(entry.Name);
        EXPECT_LE(entry.CompressedSize, entry.UncompressedSize) << entry.Name;
        EXPECT_EQ(entry.ExtraFieldLength, 0) << entry.Name;
        EXPECT_TRUE(std::all_of(entry.Name.begin(), entry.Name.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x20; }))
            << entry.Name;
    }
    EXPECT_EQ(names, KeptNames(Events));
}

TEST(Corpus, EveryArchiveGivesACleanRunAndAReadableArchiveOfInputSlices)
{
    const std::filesystem::path folder = QUORVANT_CORPUS_DIR;
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "corpus folder " << folder << " is absent; set QUORVANT_CORPUS_DIR to run this test";
    const auto files = CorpusFiles(folder);
    ASSERT_FALSE(files.empty()) << folder << " holds no file";
    TempDir dir;
    std::size_t keptOverall = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        TZipFix engine(nullptr);
        std::vector<Event> events;
        engine.SetOnFileFound(RecordInto(events));
        const std::string target = dir.File("repaired.zip");
        ASSERT_NO_THROW(engine.FixFile(file.string(), target));

        const Bytes input = ReadFileBytes(file.string());
        const Bytes output = ReadFileBytes(target);
        const std::size_t kept = KeptNames(events).size();
        keptOverall += kept;
        if (kept == 0) {
            EXPECT_TRUE(output.empty());
            continue;
        }
        RebuiltArchive archive;
        ASSERT_NO_THROW(archive = ReadRebuiltArchive(output));
        ExpectEntriesAsTheScanKeptThem(archive, events);
        // A result equal to the number of entries means that no part failed. The message uses it
        // as an index, which works because gtest builds the message only when the comparison
        // fails.
        const std::size_t notSlice = FirstPartNotSliceOfInput(archive, input);
        EXPECT_EQ(notSlice, archive.Entries.size())
            << archive.Entries[notSlice].Name << ": local part is no slice of the input after the previous one";
        EXPECT_EQ(output, SalvageWithoutHandler(input)) << "FixFile and FixStream differ";
    }
    // If nothing were kept anywhere, the loop would only have compared empty outputs and still
    // pass, so at least one kept entry is required.
    EXPECT_GT(keptOverall, 0u);
}

} // namespace
} // namespace ziptest
