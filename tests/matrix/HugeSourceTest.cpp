// A source of 1.9 GiB, mostly holes, with a handful of entries spread over
// it: all are salvaged, and the driver's peak memory stays within the
// input's size plus 16 MiB. Heavy: CTest label "large".
#include <gtest/gtest.h>

#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include "DriverRun.h"
#include "TestFiles.h"

namespace {

using namespace ziptest;

constexpr std::int64_t MiB = std::int64_t{1} << 20;
// 19 * 2^30 / 10 = 2,040,109,465 bytes, under the 2^31 = 2,147,483,648 that a signed 32-bit size
// cannot hold. The product before the division needs more than 32 bits, hence the 64-bit type.
constexpr std::int64_t SourceSize = (std::int64_t{19} << 30) / 10;
// The bound on the driver's peak memory: the input plus 16 MiB.
constexpr std::int64_t MemoryBoundKiB = (SourceSize + 16 * MiB) / 1024;

struct PlacedEntry {
    std::string Name;
    std::int64_t Offset;
    Bytes Content;
};

// Writes each entry's bytes at its offset into a sparse file of Size bytes.
void WriteSparseFile(const std::string& Name, std::int64_t Size, const std::vector<PlacedEntry>& Entries)
{
    const int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    for (const auto& entry : Entries) {
        // The gaps between entries are never written: they read as zeros and, where the file
        // system supports holes, take no disk space.
        const auto written = ::pwrite(fd, entry.Content.data(), entry.Content.size(), entry.Offset);
        ASSERT_EQ(written, static_cast<ssize_t>(entry.Content.size()));
    }
    // Fixes the length at exactly Size, adding a final hole when the last entry ends earlier.
    ASSERT_EQ(::ftruncate(fd, Size), 0);
    ::close(fd);
}

PlacedEntry Stored(const std::string& Name, std::int64_t Offset, const Bytes& Data)
{
    ZipBuilder b;
    b.StoredEntry(Name, Data);
    // The bytes are built without regard to Offset, which only tells WriteSparseFile where to put
    // them.
    return {Name, Offset, b.Result()};
}

PlacedEntry Streamed(const std::string& Name, std::int64_t Offset, const Bytes& Data)
{
    ZipBuilder b;
    b.StreamedEntry(Name, ToString(Data));
    return {Name, Offset, b.Result()};
}

TEST(HugeSource, AHandfulOfEntriesIn1Point9GiBAreSalvagedWithinTheMemoryBound)
{
    for (const char* program : {"unzip", "python3"})
        ASSERT_TRUE(HasProgram(program)) << program << " is missing: the install step must bring it";
    TempDir dir;
    const std::string source = dir.File("huge.zip");
    const std::string target = dir.File("huge_repaired.zip");

    const Bytes last = Noise(64 * 1024, 6);
    // Listed in file order, because the expected log is built by walking this list.
    std::vector<PlacedEntry> entries = {
        Stored("at-the-start.bin", 0, Noise(4 * MiB, 1)),
        Stored("at-512-MiB.bin", 512 * MiB, Noise(64 * 1024, 2)),
        Streamed("streamed-at-1-GiB.bin", 1024 * MiB, Noise(64 * 1024, 3)),
        Stored("at-1.5-GiB.bin", 1536 * MiB, Noise(8 * MiB, 4)),
        Stored("empty-near-the-end.txt", SourceSize - 2 * MiB, {}),
        Stored("ends-the-input.bin", 0, last),
    };
    // The built entry is larger than its data, so its size is known only now. The placeholder
    // offset 0 is replaced so that the entry's last byte is also the last byte of the file.
    entries.back().Offset = SourceSize - static_cast<std::int64_t>(entries.back().Content.size());
    WriteSparseFile(source, SourceSize, entries);

    const DriverRun run = RunSalvageFile(source, target);
    std::cout << "1.9 GiB source: " << run.Seconds << " s, peak resident " << run.PeakResidentKiB / 1024 << " MiB\n";
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    std::string log;
    for (const auto& entry : entries)
        log += "Recovered OK:\t" + entry.Name + "\n";
    // Comparing the whole text also catches an extra, missing or reordered line.
    EXPECT_EQ(run.Output, log + "Recovered 6 out of 6 files.\n");
    // The bound is (2,040,109,465 + 16,777,216) / 1024 = 2,008,678 KiB after rounding down.
    EXPECT_LE(run.PeakResidentKiB, MemoryBoundKiB);

    const CommandResult unzip = RunShell("unzip -tq huge_repaired.zip", dir.Path());
    EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output;
    const CommandResult python = RunShell(
        "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); print(z.testzip(), len(z.namelist()))\" "
        "huge_repaired.zip",
        dir.Path());
    // testzip() returns None when it finds no bad entry, and 6 is the number of names in the
    // directory.
    EXPECT_EQ(python.Output, "None 6\n");
}

} // namespace
