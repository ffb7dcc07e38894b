/*
 * Starts the salvage-file program as a child process, waits for it to end and gathers its exit
 * code, running time, peak memory and printed text into one DriverRun. Output goes to files, not
 * pipes, so the parent can wait first and read afterwards without the child stalling on a full
 * pipe.
 */
#include "DriverRun.h"

#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestFiles.h"

namespace ziptest {

namespace {

int OpenForOutput(const std::string& Name)
{
    // O_CLOEXEC closes these descriptors at exec, while the dup2 copies on standard output and
    // error stay open.
    const int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + Name);
    return fd;
}

} // namespace

DriverRun RunSalvageFile(const std::string& Source, const std::string& Target)
{
    const std::string outputFile = Target + ".stdout";
    const std::string errorFile = Target + ".stderr";
    const int out = OpenForOutput(outputFile);
    const int err = OpenForOutput(errorFile);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execl(QUORVANT_SALVAGE_FILE, QUORVANT_SALVAGE_FILE, Source.c_str(), Target.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("wait4");
    DriverRun run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A child ended by a signal has no exit code and gives -1; 127 is what the child returns when
    // execl fails.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakResidentKiB = usage.ru_maxrss;
    run.Output = ToString(ReadFileBytes(outputFile));
    run.Errors = ToString(ReadFileBytes(errorFile));
    return run;
}

} // namespace ziptest
