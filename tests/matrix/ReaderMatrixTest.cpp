// The real-reader matrix: archives made by Info-ZIP zip, Python's zipfile,
// bsdtar, 7z and jar lose their central directory and end record, the
// engine salvages them, and unzip, Python's zipfile, 7z and bsdtar must each
// accept every kept entry. What is kept is predicted per archive from the
// bytes each archiver writes for the same files.
#include <gtest/gtest.h>

#include <sstream>

#include "CaseName.h"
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

struct MatrixCase {
    const char* Name;
    const char* Archiver;
    // Run in the folder of the files; writes ../archive.zip.
    std::string Command;
    // What the engine keeps, in order, and how many candidates it reports.
    std::vector<std::string> Kept;
    std::size_t Candidates;
    bool Encrypted = false;
    // False: the archive is salvaged as written, its own directory ignored.
    bool CutAfterLastEntry = true;
};

// Why entries are given up, by archiver (compressed sizes as written here):
// - deflating tiny.txt (13 bytes) gives 15 and noise.bin (600 random
//   bytes) 605, deflating an empty file gives 2: compressed > uncompressed;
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
         {"tiny.txt", "notes.txt", "noise.bin", "empty.txt", "sub/", "sub/deep.txt"}, 7},
        {"zip_stored", "zip", "zip -q -r -0 ../archive.zip " + Files,
         {"tiny.txt", "notes.txt", "noise.bin", "empty.txt", "sub/", "sub/deep.txt"}, 7},
        // To a pipe: everything deflated but empty files and folders, 16-byte
        // descriptors (the sizes are known), the last one cut off.
        {"zip_to_pipe", "zip", "zip -q -r - " + Files + pipe, {"notes.txt", "empty.txt", "sub/"}, 7},
        {"zip_to_pipe_no_zip64", "zip", "zip -q -r -fz- - " + Files + pipe, {"notes.txt", "empty.txt", "sub/"}, 7},
        // Forced zip64: 24-byte descriptors, and folders' headers hold 0xFFFFFFFF
        // sizes without bit 3; only the empty stored file, whose sizes are 0, stays.
        {"zip_to_pipe_zip64", "zip", "zip -q -r -fz - " + Files + pipe, {"empty.txt"}, 7},
        // From standard input: one entry named "-" with a descriptor. Cut, the
        // descriptor ends the input; as written, the directory follows it.
        {"zip_stdin_no_zip64", "zip", "zip -q -fz- - - < notes.txt" + pipe, {}, 1},
        {"zip_stdin_no_zip64_as_written", "zip", "zip -q -fz- - - < notes.txt" + pipe, {"-"}, 1, false, false},
        // Without -fz- Info-ZIP writes a zip64 descriptor for standard input.
        {"zip_stdin_zip64", "zip", "zip -q - - < notes.txt" + pipe, {}, 1},
        {"zip_stdin_zip64_as_written", "zip", "zip -q - - < notes.txt" + pipe, {}, 1, false, false},
        // Encrypted entries carry descriptors; stored ones grow by the 12-byte header.
        {"zip_encrypted", "zip", "zip -q -r -P " + Password + " ../archive.zip " + Files, {"notes.txt", "sub/"}, 7, true},
        {"python", "python3", "python3 ../writer.py ../archive.zip seekable " + PythonFiles,
         {"notes.txt", "sub/", "sub/deep.txt"}, 7},
        {"python_unseekable", "python3", "python3 ../writer.py ../archive.zip unseekable " + PythonFiles,
         {"notes.txt", "sub/"}, 7},
        // bsdtar deflates every file, empty ones too, with descriptors.
        {"bsdtar", "bsdtar", "bsdtar --format zip -cf ../archive.zip " + Files, {"notes.txt", "sub/"}, 7},
        // 7z sorts the entries (the long name first, tiny.txt last) and stores
        // what deflate does not shrink.
        {"7z", "7z", "7z a -tzip -bd -bso0 ../archive.zip " + Files,
         {"empty.txt", "noise.bin", "notes.txt", "sub/", "sub/deep.txt", "tiny.txt"}, 7},
        // jar deflates META-INF/ to 2 bytes and its 55-byte manifest to 56;
        // empty files and folders are stored without descriptor.
        {"jar", "jar", "jar cf ../archive.zip " + Files, {"notes.txt", "empty.txt", "sub/"}, 9},
    };
}

void WriteFiles(const TempDir& dir)
{
    std::filesystem::create_directories(dir.Path() / "files" / "sub");
    std::string notes;
    for (int i = 0; i < 40; ++i)
        notes += std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    std::string deep;
    for (int i = 0; i < 25; ++i)
        deep += "nested line\n";
    std::string longer;
    for (int i = 0; i < 20; ++i)
        longer += "long name\n";
    WriteFileBytes(dir.File("files/tiny.txt"), ToBytes("hello, world\n"));
    WriteFileBytes(dir.File("files/notes.txt"), ToBytes(notes));
    // What Info-ZIP names an entry read from standard input (notes.txt).
    WriteFileBytes(dir.File("files/-"), ToBytes(notes));
    WriteFileBytes(dir.File("files/noise.bin"), Noise(600));
    WriteFileBytes(dir.File("files/empty.txt"), {});
    WriteFileBytes(dir.File("files/" + LongName), ToBytes(longer));
    WriteFileBytes(dir.File("files/sub/deep.txt"), ToBytes(deep));
    WriteFileBytes(dir.File("writer.py"), ToBytes(PythonZipWriter));
    WriteFileBytes(dir.File("checker.py"), ToBytes(PythonZipChecker));
}

// The lines of Text that begin with Prefix, with the prefix and any
// trailing Suffix and blanks taken off.
std::vector<std::string> ListedNames(const std::string& text, const std::string& prefix, const std::string& suffix = {})
{
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string name = line.substr(prefix.size());
        if (!suffix.empty() && name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.erase(name.size() - suffix.size());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> AllLines(const std::string& text) { return ListedNames(text, ""); }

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
    if (c.CutAfterLastEntry)
        archive.resize(LocalEntriesEnd(archive));
    WriteFileBytes(dir.File("damaged.zip"), archive);

    std::vector<std::string> kept;
    std::size_t candidates = 0;
    TZipFix engine(nullptr);
    engine.SetOnFileFound([&](TObject*, const String& Filename, bool FileInfoIsOK) {
        ++candidates;
        if (FileInfoIsOK)
            kept.push_back(Filename);
    });
    engine.FixFile(dir.File("damaged.zip"), dir.File("repaired.zip"));
    EXPECT_EQ(kept, c.Kept);
    EXPECT_EQ(candidates, c.Candidates);
    if (c.Kept.empty()) {
        EXPECT_EQ(std::filesystem::file_size(dir.File("repaired.zip")), 0u);
        return;
    }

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

INSTANTIATE_TEST_SUITE_P(Archivers, RealReaderMatrix, testing::ValuesIn(MatrixCases()),
                         CaseName());

} // namespace
