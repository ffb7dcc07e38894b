/*
 * Intercepts close, makes the system call itself and turns success into EIO when the descriptor's
 * device and inode match those that FailingClose stored. OpenDescriptors compares the same pair
 * for the entries of /proc/self/fd.
 */
#include "FailingClose.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> Armed{false};
std::atomic<int> ArmedCloses{0};
dev_t ArmedDevice = 0;
ino_t ArmedInode = 0;

bool SameFile(const struct stat& Status) noexcept
{
    return Status.st_dev == ArmedDevice && Status.st_ino == ArmedInode;
}

} // namespace

// Takes the place of the C library's close in the whole program.
extern "C" int close(int Fd)
{
    struct stat status {};
    // The descriptor must be identified before the system call, since afterwards it no longer
    // refers to the file.
    const bool refused = Armed.load() && ::fstat(Fd, &status) == 0 && SameFile(status);
    const long result = ::syscall(SYS_close, Fd);
    // A close that really failed keeps its own errno and is not counted.
    if (!refused || result != 0)
        return static_cast<int>(result);
    ++ArmedCloses;
    errno = EIO;
    return -1;
}

namespace faults {

FailingClose::FailingClose(const std::string& File)
{
    struct stat status {};
    if (::stat(File.c_str(), &status) != 0)
        throw std::runtime_error("cannot arm a failing close on " + File);
    ArmedDevice = status.st_dev;
    ArmedInode = status.st_ino;
    ArmedCloses = 0;
    // Set last: close reads the device and inode only once it sees this flag.
    Armed = true;
}

FailingClose::~FailingClose() { Armed = false; }

int FailingClose::Closes() const noexcept { return ArmedCloses.load(); }

int OpenDescriptors(const std::string& File)
{
    struct stat file {};
    if (::stat(File.c_str(), &file) != 0)
        return 0;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat status {};
        // stat follows the link to the open file; entries that cannot be resolved are skipped.
        if (::stat(entry.path().c_str(), &status) == 0 && status.st_dev == file.st_dev && status.st_ino == file.st_ino)
            ++count;
    }
    return count;
}

} // namespace faults
