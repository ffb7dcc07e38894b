// The repair log's lines: the source's line before the run, one line per
// candidate, a summary after the run and the names of the old and the new
// file. The window, the driver program and the benchmarks write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SysUtils.h"

namespace repairlog {

// An entry line is "Recovered OK:<TAB>name" for a kept entry and
// "Corrupted file:<TAB>name" for a given-up one; an empty name reads
// "Unknown Filename". No line end.
inline std::string_view EntryLineStart(bool FileInfoIsOK)
{
    return FileInfoIsOK ? "Recovered OK:\t" : "Corrupted file:\t";
}

inline std::string_view ShownName(const String& Filename)
{
    return Filename.empty() ? std::string_view("Unknown Filename") : std::string_view(Filename);
}

inline String EntryLine(const String& Filename, bool FileInfoIsOK)
{
    return String(EntryLineStart(FileInfoIsOK)).append(ShownName(Filename));
}

// "Recovered K out of N files." with K kept entries of N candidates.
inline String SummaryLine(std::int64_t Recovered, std::int64_t Candidates)
{
    return "Recovered " + std::to_string(Recovered) + " out of " + std::to_string(Candidates) + " files.";
}

inline String ProcessingLine(const String& SourceName) { return "Processing " + SourceName; }
inline String OldFileLine(const String& SourceName) { return "Old zip file: \t" + SourceName; }
inline String NewFileLine(const String& TargetName) { return "New zip file: \t" + TargetName; }

} // namespace repairlog
