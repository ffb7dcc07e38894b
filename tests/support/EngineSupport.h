// What the engine tests share: a subclass that reaches the engine's
// protected members, a recorder of OnFileFound calls, one-call runs and the
// name and message of what a run raised.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ZipBuilder.h"
#include "ZipFix.h"

namespace ziptest {

struct Event {
    std::string Filename;
    bool FileInfoIsOK = false;
    friend bool operator==(const Event&, const Event&) = default;
};
void PrintTo(const Event& Value, std::ostream* Out);

// A copy of a field of the packed record: a reference to one may be misaligned.
template <class T>
T ByValue(T Field)
{
    return Field;
}

// A handler that appends every call to Events.
TOnFileFoundEvent RecordInto(std::vector<Event>& Events);

class EngineProbe : public TZipFix {
public:
    EngineProbe() : TZipFix(nullptr) {}
    explicit EngineProbe(TComponent* Owner) : TZipFix(Owner) {}

    using TZipFix::FindDataDescriptor;
    using TZipFix::FindLocalHeader;
    using TZipFix::InitSkipTables;
    using TZipFix::ScanArchive;
    using TZipFix::WriteArchive;

    using TZipFix::FBuffer;
    using TZipFix::FBufferSize;
    using TZipFix::FDescriptorSkip;
    using TZipFix::FFileList;
    using TZipFix::FHeaderSkip;
    using TZipFix::FOnFileFound;
    using TZipFix::FOutStream;

    // Points the engine at Input, as a run does, for the searches alone.
    void UseInput(const Bytes& Input);
    // Runs the scan alone over Input and returns copies of the kept records;
    // the engine keeps nothing afterwards.
    std::vector<TFileInfo> ScanRecords(const Bytes& Input);
    // True when the engine holds nothing of a run.
    bool HoldsNoRun() const noexcept;
};

// Stored entries "one", "two" and "three", back to back.
Bytes ThreeEntries();

void LoadBytes(TMemoryStream& Stream, const Bytes& Data);
Bytes StreamBytes(const TMemoryStream& Stream);

struct RunResult {
    std::vector<Event> Events;
    // The Sender of each event.
    std::vector<TObject*> Senders;
    Bytes Output;
};

// One FixStream run of Engine from Source into a memory stream that holds
// Prefix bytes of 0xA5 ahead of the output; Output has them too. With
// Record, a handler records the events, without it the engine has none; the
// engine is left without handler.
RunResult SalvageStream(TZipFix& Engine, TMemoryStream& Source, bool Record = true, std::size_t Prefix = 0);
// One run of Engine over Input into an empty memory stream, recording the
// events.
RunResult SalvageWith(TZipFix& Engine, const Bytes& Input);
// The same with a fresh engine.
RunResult Salvage(const Bytes& Input);
Bytes SalvageWithoutHandler(const Bytes& Input);

std::vector<std::string> KeptNames(const std::vector<Event>& Events);
std::vector<std::string> GivenUpNames(const std::vector<Event>& Events);

// "Class|message" of what Run raised, or "returned".
std::string OutcomeOf(const std::function<void()>& Run);

} // namespace ziptest
