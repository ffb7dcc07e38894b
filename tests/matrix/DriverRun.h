// Runs the salvage-file driver in a child process and reports what it
// printed, how it ended and its peak resident memory.
#pragma once

#include <string>

namespace ziptest {

struct DriverRun {
    int ExitCode = -1;
    std::string Output;
    std::string Errors;
    long PeakResidentKiB = 0;
    double Seconds = 0;
};

// salvage-file SOURCE TARGET, with its standard output and error kept in
// files beside TARGET.
DriverRun RunSalvageFile(const std::string& Source, const std::string& Target);

} // namespace ziptest
