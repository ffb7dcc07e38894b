// The real-reader matrix: archives made by Info-ZIP zip, Python's zipfile,
// bsdtar, 7z and jar lose their central directory and end record, the
// engine salvages them, and unzip, Python's zipfile, 7z and bsdtar must each
// accept every kept entry. What is kept and what is given up is predicted
// per archive from the bytes each archiver writes for the files it is given.
#include <gtest/gtest.h>

#include <sstream>

#include "CaseName.h"
#include "EngineSupport.h"
#include "TestFiles.h"
#include "ZipFix.h"
#include "ZipReader.h"

namespace {

using namespace ziptest;

// 84 bytes: every archiver stores it, the salvage gives it up unnamed.
const std::string LongName = "a-file-whose-name-is-longer-than-eighty-bytes-so-the-salvage-gives-it-up-at-once.txt";
const std::string Password = "secret";

// The files, in the order given to the archivers; sub holds sub/deep.txt.
const std::string Files = "tiny.txt notes.txt noise.bin empty.txt " + LongName + " sub";
const std::string PythonFiles = "tiny.txt notes.txt noise.bin empty.txt " + LongName + " sub sub/deep.txt";
// A second set: a.txt, empty, rnd.bin and d/x.txt; for Python stored where
// the other archivers store them.
const std::string OtherPythonFiles = "a.txt empty rnd.bin:stored d d/x.txt:stored";

struct MatrixCase {
    const char* Name;
    const char* Archiver;
    // Run in the folder of the files; writes ../archive.zip.
    std::string Command;
    // What the engine keeps and what it gives up ("" for an unusable name),
    // each in file order.
    std::vector<std::string> Kept;
    std::vector<std::string> GivenUp;
    bool Encrypted = false;
    // False: the archive is salvaged as written, its own directory ignored.
    bool CutAfterLastEntry = true;
};

// Why entries are given up, by archiver (compressed sizes as written here):
// - deflating tiny.txt (13 bytes) gives 15, the random bytes of noise.bin
//   (600) 605 and those of rnd.bin (3000) more than 3000, deflating an
//   empty file gives 2: compressed > uncompressed;
// - Info-ZIP's encryption header adds 12 bytes to every encrypted entry;
// - the 84-byte name is longer than 80;
// - when the last entry ends with a data descriptor, the cut leaves no byte
//   after it, and a descriptor needs one;
// - zip64 descriptors (24 bytes) read as 16 give an uncompressed size of 0.
std::vector<MatrixCase> MatrixCases()
{
    const std::string pipe = " | cat > ../archive.zip";
    return {
        // Seekable output: sizes in the local headers; stored when deflate does not help.
        {"zip", "zip", "zip -q -r ../archive.zip " + Files,
         {"tiny.txt", "notes.txt", "noise.bin", "empty.txt", "sub/", "sub/deep.txt"}, {""}},
        {"zip_stored", "zip", "zip -q -r -0 ../archive.zip " + Files,
         {"tiny.txt", "notes.txt", "noise.bin", "empty.txt", "sub/", "sub/deep.txt"}, {""}},
        {"zip_to_a_file", "zip", "zip -q -X ../archive.zip a.txt empty rnd.bin d d/x.txt",
         {"a.txt", "empty", "rnd.bin", "d/", "d/x.txt"}, {}},
        // To a pipe: everything deflated but empty files and folders, 16-byte
        // descriptors (the sizes are known), the last one cut off.
        {"zip_to_pipe", "zip", "zip -q -r - " + Files + pipe, {"notes.txt", "empty.txt", "sub/"},
         {"tiny.txt", "noise.bin", "", "sub/deep.txt"}},
        {"zip_to_pipe_no_zip64", "zip", "zip -q -r -fz- - " + Files + pipe, {"notes.txt", "empty.txt", "sub/"},
         {"tiny.txt", "noise.bin", "", "sub/deep.txt"}},
        {"zip_streamed_to_a_pipe", "zip", "zip -q -X -fz- - a.txt empty rnd.bin d/x.txt" + pipe, {"a.txt", "empty"},
         {"rnd.bin", "d/x.txt"}},
        // Forced zip64: 24-byte descriptors, and folders' headers hold 0xFFFFFFFF
        // sizes without bit 3; only the empty stored file, whose sizes are 0, stays.
        {"zip_to_pipe_zip64", "zip", "zip -q -r -fz - " + Files + pipe, {"empty.txt"},
         {"tiny.txt", "notes.txt", "noise.bin", "", "sub/", "sub/deep.txt"}},
        // From standard input: one entry named "-" with a descriptor. Cut, the
        // descriptor ends the input; as written, the directory follows it.
        {"zip_stdin_no_zip64", "zip", "zip -q -fz- - - < notes.txt" + pipe, {}, {"-"}},
        {"zip_stdin_no_zip64_as_written", "zip", "zip -q -fz- - - < notes.txt" + pipe, {"-"}, {}, false, false},
        {"zip_from_standard_input_to_a_pipe", "zip", "cat ./- | zip -q -X -fz- - - a.txt" + pipe, {"-"}, {"a.txt"}},
        // Without -fz- Info-ZIP writes a zip64 descriptor for standard input.
        {"zip_stdin_zip64", "zip", "zip -q - - < notes.txt" + pipe, {}, {"-"}},
        {"zip_stdin_zip64_as_written", "zip", "zip -q - - < notes.txt" + pipe, {}, {"-"}, false, false},
        {"zip_from_standard_input_with_zip64_descriptor", "zip", "cat ./- | zip -q -X - - a.txt" + pipe, {},
         {"-", "a.txt"}},
        // Encrypted entries carry descriptors; stored ones grow by the 12-byte header.
        {"zip_encrypted", "zip", "zip -q -r -P " + Password + " ../archive.zip " + Files, {"notes.txt", "sub/"},
         {"tiny.txt", "noise.bin", "empty.txt", "", "sub/deep.txt"}, true},
        {"python", "python3", "python3 ../writer.py ../archive.zip seekable " + PythonFiles,
         {"notes.txt", "sub/", "sub/deep.txt"}, {"tiny.txt", "noise.bin", "empty.txt", ""}},
        {"python_zipfile_to_a_file", "python3", "python3 ../writer.py ../archive.zip seekable " + OtherPythonFiles,
         {"a.txt", "rnd.bin", "d/", "d/x.txt"}, {"empty"}},
        {"python_unseekable", "python3", "python3 ../writer.py ../archive.zip unseekable " + PythonFiles,
         {"notes.txt", "sub/"}, {"tiny.txt", "noise.bin", "empty.txt", "", "sub/deep.txt"}},
        {"python_zipfile_without_seek", "python3",
         "python3 ../writer.py ../archive.zip unseekable " + OtherPythonFiles, {"a.txt", "rnd.bin", "d/"},
         {"empty", "d/x.txt"}},
        // bsdtar deflates every file, empty ones too, with descriptors.
        {"bsdtar", "bsdtar", "bsdtar --format zip -cf ../archive.zip " + Files, {"notes.txt", "sub/"},
         {"tiny.txt", "noise.bin", "empty.txt", "", "sub/deep.txt"}},
        {"bsdtar_deflated", "bsdtar", "bsdtar --format zip -cf ../archive.zip a.txt empty rnd.bin d", {"a.txt", "d/"},
         {"empty", "rnd.bin", "d/x.txt"}},
        {"bsdtar_stored_to_a_pipe", "bsdtar",
         "bsdtar --format zip --options zip:compression=store -cf - a.txt empty rnd.bin d" + pipe,
         {"a.txt", "empty", "rnd.bin", "d/"}, {"d/x.txt"}},
        // 7z sorts the entries (the long name first, tiny.txt last) and stores
        // what deflate does not shrink.
        {"7z", "7z", "7z a -tzip -bd -bso0 ../archive.zip " + Files,
         {"empty.txt", "noise.bin", "notes.txt", "sub/", "sub/deep.txt", "tiny.txt"}, {""}},
        // jar deflates META-INF/ to 2 bytes and its 55-byte manifest to 56;
        // empty files and folders are stored without descriptor.
        {"jar", "jar", "jar cf ../archive.zip " + Files, {"notes.txt", "empty.txt", "sub/"},
         {"META-INF/", "META-INF/MANIFEST.MF", "tiny.txt", "noise.bin", "", "sub/deep.txt"}},
    };
}

void WriteFiles(const TempDir& Dir)
{
    std::filesystem::create_directories(Dir.Path() / "files" / "sub");
    std::filesystem::create_directories(Dir.Path() / "files" / "d");
    std::string notes;
    for (int i = 0; i < 40; ++i)
        notes += std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    std::string deep;
    for (int i = 0; i < 25; ++i)
        deep += "nested line\n";
    std::string longer;
    for (int i = 0; i < 20; ++i)
        longer += "long name\n";
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "The quick brown fox jumps over the lazy dog.\n";
    WriteFileBytes(Dir.File("files/tiny.txt"), ToBytes("hello, world\n"));
    WriteFileBytes(Dir.File("files/notes.txt"), ToBytes(notes));
    // What Info-ZIP names an entry read from standard input (notes.txt).
    WriteFileBytes(Dir.File("files/-"), ToBytes(notes));
    WriteFileBytes(Dir.File("files/noise.bin"), Noise(600));
    WriteFileBytes(Dir.File("files/empty.txt"), {});
    WriteFileBytes(Dir.File("files/" + LongName), ToBytes(longer));
    WriteFileBytes(Dir.File("files/sub/deep.txt"), ToBytes(deep));
    WriteFileBytes(Dir.File("files/a.txt"), ToBytes(text));
    WriteFileBytes(Dir.File("files/empty"), {});
    WriteFileBytes(Dir.File("files/rnd.bin"), Noise(3000));
    WriteFileBytes(Dir.File("files/d/x.txt"), ToBytes("x\n"));
    WriteFileBytes(Dir.File("writer.py"), ToBytes(PythonZipWriter));
    WriteFileBytes(Dir.File("checker.py"), ToBytes(PythonZipChecker));
}

// The lines of Text that begin with Prefix, with the prefix and any
// trailing Suffix and blanks taken off.
std::vector<std::string> ListedNames(const std::string& Text, const std::string& Prefix, const std::string& Suffix = {})
{
    std::vector<std::string> names;
    std::istringstream lines(Text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(Prefix, 0) != 0)
            continue;
        std::string name = line.substr(Prefix.size());
        if (!Suffix.empty() && name.size() >= Suffix.size() && name.compare(name.size() - Suffix.size(), Suffix.size(), Suffix) == 0)
            name.erase(name.size() - Suffix.size());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> AllLines(const std::string& Text) { return ListedNames(Text, ""); }

class RealReaderMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(RealReaderMatrix, EveryKeptEntryPassesUnzipPython7zAndBsdtar)
{
    const MatrixCase& c = GetParam();
    for (const char* program : {c.Archiver, "unzip", "python3", "7z", "bsdtar"})
        ASSERT_TRUE(HasProgram(program)) << program << " is missing: the install step must bring it";
    TempDir dir;
    WriteFiles(dir);

    const CommandResult made = RunShell(c.Command, dir.Path() / "files");
    ASSERT_EQ(made.ExitCode, 0) << c.Command << "\n" << made.Output;
    Bytes archive = ReadFileBytes(dir.File("archive.zip"));
    if (c.CutAfterLastEntry) {
        const std::uint64_t localEnd = LocalEntriesEnd(archive);
        ASSERT_GT(localEnd, 0u);
        archive.resize(localEnd);
    }
    WriteFileBytes(dir.File("damaged.zip"), archive);

    TZipFix engine(nullptr);
    std::vector<Event> events;
    engine.SetOnFileFound(RecordInto(events));
    engine.FixFile(dir.File("damaged.zip"), dir.File("repaired.zip"));
    const std::vector<std::string> kept = KeptNames(events);
    EXPECT_EQ(kept, c.Kept);
    EXPECT_EQ(GivenUpNames(events), c.GivenUp);
    if (c.Kept.empty()) {
        EXPECT_EQ(std::filesystem::file_size(dir.File("repaired.zip")), 0u);
        return;
    }
    EXPECT_NO_THROW(ReadRebuiltArchive(ReadFileBytes(dir.File("repaired.zip"))));

    const std::string unzipPassword = c.Encrypted ? " -P " + Password : "";
    const CommandResult unzip = RunShell("unzip -t" + unzipPassword + " repaired.zip", dir.Path());
    EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output;
    EXPECT_EQ(ListedNames(unzip.Output, "    testing: ", " OK"), kept) << unzip.Output;

    const std::string pythonPassword = c.Encrypted ? " " + Password : "";
    const CommandResult python = RunShell("python3 checker.py repaired.zip files" + pythonPassword, dir.Path());
    EXPECT_EQ(python.ExitCode, 0) << python.Output;
    EXPECT_EQ(AllLines(python.Output), kept) << python.Output;

    const std::string sevenZipPassword = c.Encrypted ? " -p" + Password : "";
    const CommandResult sevenZip = RunShell("7z t -bb1" + sevenZipPassword + " repaired.zip", dir.Path());
    EXPECT_EQ(sevenZip.ExitCode, 0) << sevenZip.Output;
    EXPECT_NE(sevenZip.Output.find("Everything is Ok"), std::string::npos) << sevenZip.Output;
    EXPECT_EQ(ListedNames(sevenZip.Output, "T "), kept) << sevenZip.Output;

    const CommandResult listed = RunShell("bsdtar -tf repaired.zip", dir.Path());
    EXPECT_EQ(listed.ExitCode, 0) << listed.Output;
    EXPECT_EQ(AllLines(listed.Output), kept) << listed.Output;
    const std::string bsdtarPassword = c.Encrypted ? " --passphrase " + Password : "";
    const CommandResult extracted = RunShell("bsdtar -xOf repaired.zip" + bsdtarPassword + " > /dev/null", dir.Path());
    EXPECT_EQ(extracted.ExitCode, 0) << extracted.Output;
}

INSTANTIATE_TEST_SUITE_P(Archivers, RealReaderMatrix, testing::ValuesIn(MatrixCases()), CaseName());

} // namespace
