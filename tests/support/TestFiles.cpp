/*
 * Gives tests a throwaway folder, whole-file reads and writes, shell commands run in a chosen
 * folder, Python scripts held as strings, and a body run in a child process under a time limit.
 * RunShell is the base: HasProgram goes through it, and both rely on ShellQuoted to pass names
 * through the shell unchanged. A folder, file, pipe or process that cannot be set up throws
 * std::runtime_error, whereas a command that runs and fails shows only in its ExitCode and Output.
 */
#include "TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ziptest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvant-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in its argument, so it needs a writable,
    // null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary folder");
    FPath = buffer.data();
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TempDir::File(const std::string& Name) const { return (FPath / Name).string(); }

Bytes ReadFileBytes(const std::string& Name)
{
    std::ifstream in(Name, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + Name);
    // Stream buffer iterators take bytes as they are, white space included; an empty file gives an
    // empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& Name, const Bytes& Data)
{
    std::ofstream out(Name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + Name);
}

std::string ShellQuoted(const std::string& Text)
{
    std::string quoted = "'";
    for (const char c : Text) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

CommandResult RunShell(const std::string& Command, const std::filesystem::path& Directory)
{
    // The braces make the redirection cover all of Command, and && skips it when the folder cannot
    // be entered. The added semicolon means Command must be neither empty nor end in one of its
    // own.
    const std::string line = "cd " + ShellQuoted(Directory.string()) + " && { " + Command + "; } 2>&1";
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run: " + Command);
    CommandResult result;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.Output.append(chunk, got);
    const int status = ::pclose(pipe);
    // A shell ended by a signal has no exit code and gives -1.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool HasProgram(const std::string& Program)
{
    return RunShell("command -v " + ShellQuoted(Program) + " >/dev/null", std::filesystem::temp_directory_path())
               .ExitCode == 0;
}

// sys.exit with a text prints it to standard error and exits with 1, so under RunShell the reason
// ends up in Output.
const char* const PythonZipChecker = R"(import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    if len(sys.argv) > 3:
        z.setpassword(sys.argv[3].encode())
    bad = z.testzip()
    if bad is not None:
        sys.exit('CRC error in ' + bad)
    for info in z.infolist():
        if not info.is_dir():
            with open(os.path.join(sys.argv[2], info.filename), 'rb') as f:
                if f.read() != z.read(info):
                    sys.exit('contents differ: ' + info.filename)
        print(info.filename)
)";

// A method other than "stored" passes None, which falls back to the archive's deflate. The
// argument is split at its first colon, so NAME itself must hold none.
const char* const PythonZipWriter = R"(import io, sys, zipfile
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def seekable(self): return False
    def write(self, b): return self.f.write(b)
with open(sys.argv[1], 'wb') as f:
    out = Unseekable(f) if sys.argv[2] == 'unseekable' else f
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for arg in sys.argv[3:]:
            name, _, method = arg.partition(':')
            z.write(name, compress_type=zipfile.ZIP_STORED if method == 'stored' else None)
)";

const char* const PythonEntryCounter = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit('CRC error in ' + bad)
    names = z.namelist()
    if names != ['e%05d' % i for i in range(len(names))]:
        sys.exit('names out of order')
    print(len(names))
)";

std::optional<std::string> RunInChild(const std::function<std::string()>& Body, int Seconds)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    // Both sides close the pipe end they don't use. If the parent kept its write end open, its
    // read would never see the end of the data.
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = Body();
        } catch (...) {
            result = "unexpected exception";
        }
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be written twice.
        const ssize_t ignored = ::write(fds[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    bool finished = false;
    // One turn waits up to 100 ms, so Seconds = 2 allows 20 turns. A turn that reads a chunk
    // counts too.
    for (int waited = 0; waited < Seconds * 10; ++waited) {
        pollfd poller{fds[0], POLLIN, 0};
        if (::poll(&poller, 1, 100) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        // A child that crashes also closes the pipe, so it counts as finished with whatever it
        // wrote, usually an empty string.
        if (got <= 0) {
            finished = true;
            break;
        }
        result.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (!finished)
        ::kill(pid, SIGKILL);
    // The kill must come before this wait, which would otherwise block on a hung child; the wait
    // itself leaves no zombie behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!finished)
        return std::nullopt;
    return result;
}

} // namespace ziptest
