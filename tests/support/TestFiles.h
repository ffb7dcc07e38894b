// Files, folders and external programs for the tests.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ZipBuilder.h"

namespace ziptest {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const noexcept { return FPath; }
    // The path of Name inside the folder, as a byte string.
    std::string File(const std::string& Name) const;

private:
    std::filesystem::path FPath;
};

Bytes ReadFileBytes(const std::string& Name);
void WriteFileBytes(const std::string& Name, const Bytes& Data);

// Quotes Text for the POSIX shell.
std::string ShellQuoted(const std::string& Text);

struct CommandResult {
    int ExitCode = -1;
    std::string Output; // standard output and standard error together
};

// A Python script: ARCHIVE FOLDER [PASSWORD] runs zipfile's testzip() on
// ARCHIVE, compares each file's contents with the one of that name in FOLDER
// and prints the names.
extern const char* const PythonZipChecker;

// A Python script: ARCHIVE seekable|unseekable NAME... writes the files and
// folders NAME with zipfile, deflated, or stored when NAME ends in ":stored",
// to a seekable file or through a stream without seek, which makes zipfile
// write data descriptors.
extern const char* const PythonZipWriter;

// A Python script: ARCHIVE runs zipfile's testzip(), checks that the names
// are e00000, e00001, ... in order and prints their number.
extern const char* const PythonEntryCounter;

// Runs Command with sh -c in the folder Directory.
CommandResult RunShell(const std::string& Command, const std::filesystem::path& Directory);

// True when Program is found on the PATH.
bool HasProgram(const std::string& Program);

// Runs Body in a child process and returns what it returned, or nothing
// when the child has not finished within Seconds (it is then killed).
std::optional<std::string> RunInChild(const std::function<std::string()>& Body, int Seconds);

} // namespace ziptest
