// The repair log's lines for the engine's events: one line per candidate and
// a summary after the run. The window and the driver program both write them.
#pragma once

#include <cstdint>
#include <string>

#include "SysUtils.h"

namespace repairlog {

// "Recovered OK:<TAB>name" for a kept entry, "Corrupted file:<TAB>name" for a
// given-up one; an empty name reads "Unknown Filename". No line end.
inline void AppendEntryLine(String& Line, const String& Filename, bool FileInfoIsOK)
{
    Line += FileInfoIsOK ? "Recovered OK:\t" : "Corrupted file:\t";
    if (Filename.empty())
        Line += "Unknown Filename";
    else
        Line += Filename;
}

inline String EntryLine(const String& Filename, bool FileInfoIsOK)
{
    String line;
    AppendEntryLine(line, Filename, FileInfoIsOK);
    return line;
}

// "Recovered K out of N files." with K kept entries of N candidates.
inline String SummaryLine(std::int64_t Recovered, std::int64_t Candidates)
{
    return "Recovered " + std::to_string(Recovered) + " out of " + std::to_string(Candidates) + " files.";
}

} // namespace repairlog
