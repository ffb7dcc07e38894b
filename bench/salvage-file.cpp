// salvage-file SOURCE TARGET: salvages one archive and prints the repair log's
// entry lines and its summary, for benchmarks and comparisons with other tools.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>

#include "RepairLog.h"
#include "ZipFix.h"

namespace {

// Gathers the log's lines and hands them to standard output in large pieces.
class TEntryLog {
public:
    TEntryLog() : FPending(new char[PieceSize]) {}

    void FileFound(const String& Filename, bool FileInfoIsOK)
    {
        ++FFileCount;
        if (FileInfoIsOK)
            ++FRecoveredCount;
        const std::string_view start = repairlog::EntryLineStart(FileInfoIsOK);
        const std::string_view name = repairlog::ShownName(Filename);
        if (FLength + start.size() + name.size() + 1 > PieceSize)
            Put();
        std::memcpy(FPending.get() + FLength, start.data(), start.size());
        std::memcpy(FPending.get() + FLength + start.size(), name.data(), name.size());
        FLength += start.size() + name.size();
        FPending[FLength++] = '\n';
    }

    // The summary line after everything gathered; false when standard output refuses it.
    bool Finish()
    {
        Put();
        const String summary = repairlog::SummaryLine(FRecoveredCount, FFileCount) + "\n";
        Write(summary.data(), summary.size());
        return !FFailed && std::fflush(stdout) == 0;
    }

    // Hands on what is gathered, for a message on standard error to follow it.
    void Flush()
    {
        Put();
        std::fflush(stdout);
    }

private:
    static constexpr std::size_t PieceSize = std::size_t{1} << 20;

    void Put()
    {
        Write(FPending.get(), FLength);
        FLength = 0;
    }

    void Write(const char* Data, std::size_t Count)
    {
        if (Count > 0 && std::fwrite(Data, 1, Count, stdout) != Count)
            FFailed = true;
    }

    std::unique_ptr<char[]> FPending;
    std::size_t FLength = 0;
    long long FRecoveredCount = 0;
    long long FFileCount = 0;
    bool FFailed = false;
};

int Fail(TEntryLog& Log, const String& Message)
{
    Log.Flush();
    std::fwrite(Message.data(), 1, Message.size(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

} // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 3) {
        std::fprintf(stderr, "usage: salvage-file SOURCE TARGET\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    TEntryLog log;
    try {
        TZipFix zipFix(nullptr);
        zipFix.SetOnFileFound([&log](TObject*, const String& Filename, bool FileInfoIsOK) {
            log.FileFound(Filename, FileInfoIsOK);
        });
        zipFix.FixFile(Argv[1], Argv[2]);
    } catch (const Exception& E) {
        return Fail(log, E.Message());
    } catch (const std::exception& E) {
        return Fail(log, E.what());
    }
    if (!log.Finish()) {
        std::fprintf(stderr, "Cannot write to standard output\n");
        return 1;
    }
    return 0;
}
