// What the fault tests share: a small damaged archive, good runs over it,
// and the name and message of what a run raised.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ZipBuilder.h"
#include "ZipFix.h"

namespace faults {

using ziptest::Bytes;

// Kept entries (stored, bit 3, names long enough to need a heap block of
// their own) between candidates that are given up, with or without name.
Bytes SampleArchive();

// The engine, with a look at whether a run left its entry list behind.
class WatchedEngine : public TZipFix {
public:
    WatchedEngine() : TZipFix(nullptr) {}
    bool HoldsNoRun() const noexcept { return !FFileList && !FBuffer && FBufferSize == 0 && !FOutStream; }
};

struct Event {
    std::string Filename;
    bool FileInfoIsOK = false;
    friend bool operator==(const Event&, const Event&) = default;
};

struct GoodRun {
    std::vector<Event> Events;
    Bytes Output;
};

// A run of Engine over Input into an empty memory stream, with a handler
// that records the events.
GoodRun SalvageWith(TZipFix& Engine, const Bytes& Input);

void LoadBytes(TMemoryStream& Stream, const Bytes& Data);
Bytes StreamBytes(const TMemoryStream& Stream);

// "Class|message" of what Run raised, or "returned".
std::string OutcomeOf(const std::function<void()>& Run);

} // namespace faults
