// salvage-file SOURCE TARGET: salvages one archive and prints the repair log's
// entry lines and its summary, for benchmarks and comparisons with other tools.
#include <cstdio>
#include <exception>
#include <string>

#include "ZipFix.h"

namespace {

class EntryLog {
public:
    void FileFound(const String& Filename, bool FileInfoIsOK)
    {
        ++FFileCount;
        if (FileInfoIsOK)
            ++FRecoveredCount;
        Put(FileInfoIsOK ? "Recovered OK:\t" : "Corrupted file:\t");
        Put(Filename.empty() ? String("Unknown Filename") : Filename);
        Put("\n");
    }

    void Summary()
    {
        Put("Recovered " + std::to_string(FRecoveredCount) + " out of " + std::to_string(FFileCount) + " files.\n");
    }

private:
    static void Put(const String& Text) { std::fwrite(Text.data(), 1, Text.size(), stdout); }

    long long FRecoveredCount = 0;
    long long FFileCount = 0;
};

int Fail(const String& Message)
{
    std::fflush(stdout);
    std::fwrite(Message.data(), 1, Message.size(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: salvage-file SOURCE TARGET\n");
        return 2;
    }
    static char OutputBuffer[1 << 20];
    std::setvbuf(stdout, OutputBuffer, _IOFBF, sizeof OutputBuffer);

    EntryLog log;
    try {
        TZipFix zipFix(nullptr);
        zipFix.SetOnFileFound([&log](TObject*, const String& Filename, bool FileInfoIsOK) {
            log.FileFound(Filename, FileInfoIsOK);
        });
        zipFix.FixFile(argv[1], argv[2]);
    } catch (const Exception& E) {
        return Fail(E.Message());
    } catch (const std::exception& E) {
        return Fail(E.what());
    }
    log.Summary();
    if (std::fflush(stdout) != 0)
        return Fail("Cannot write to standard output");
    return 0;
}
