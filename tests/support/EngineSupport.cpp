/*
 * Runs the engine for the tests and turns what it does into plain values they can compare. Salvage
 * and SalvageWith go through SalvageStream, which loads a target, records the handler's calls and
 * copies the output. EngineProbe instead sets the engine's fields itself to run single steps. Both
 * paths use scope guards, so an engine is left without handler or borrowed buffer even when a run
 * throws.
 */
#include "EngineSupport.h"

#include <iomanip>
#include <new>
#include <typeinfo>

namespace ziptest {

void PrintTo(const Event& Value, std::ostream* Out)
{
    *Out << (Value.FileInfoIsOK ? "kept \"" : "given up \"");
    for (const char c : Value.Filename) {
        // A plain char may be signed; without the cast a byte such as 0xE9 could be negative and
        // print as a long number.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F)
            *Out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << unsigned{byte} << std::dec;
        else
            *Out << c;
    }
    *Out << '"';
}

TOnFileFoundEvent RecordInto(std::vector<Event>& Events)
{
    // The handler keeps a reference, so Events must outlive every run that may call it.
    return [&Events](TObject*, const String& Filename, bool FileInfoIsOK) {
        Events.push_back({Filename, FileInfoIsOK});
    };
}

void EngineProbe::UseInput(const Bytes& Input)
{
    // Only the pointer is stored: Input must stay alive and unchanged while the engine searches
    // it.
    FBuffer = Input.data();
    FBufferSize = static_cast<std::int32_t>(Input.size());
}

std::vector<TFileInfo> EngineProbe::ScanRecords(const Bytes& Input)
{
    // Declared before the engine is pointed at Input, so its destructor clears the fields on
    // return and also when ScanArchive throws.
    struct Reset {
        EngineProbe& Probe;
        ~Reset()
        {
            Probe.FFileList.reset();
            Probe.FBuffer = nullptr;
            Probe.FBufferSize = 0;
        }
    } reset{*this};
    UseInput(Input);
    FFileList = std::make_unique<TFileList>();
    ScanArchive();
    std::vector<TFileInfo> records;
    // Records are copied by value because the guard destroys the list on return.
    for (const auto& record : *FFileList)
        records.push_back(*record);
    return records;
}

bool EngineProbe::HoldsNoRun() const noexcept
{
    return FFileList == nullptr && FBuffer == nullptr && FBufferSize == 0 && FOutStream == nullptr;
}

Bytes ThreeEntries()
{
    ZipBuilder b;
    b.StoredEntry("one", "1").StoredEntry("two", "22").StoredEntry("three", "333");
    return b.Result();
}

void LoadBytes(TMemoryStream& Stream, const Bytes& Data)
{
    Stream.Write(Data.data(), static_cast<std::int64_t>(Data.size()));
}

Bytes StreamBytes(const TMemoryStream& Stream)
{
    // An empty stream returns early, without asking for its memory.
    if (Stream.Size() == 0)
        return {};
    return Bytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

RunResult SalvageStream(TZipFix& Engine, TMemoryStream& Source, bool Record, std::size_t Prefix)
{
    RunResult result;
    // The recording handler refers to the local result, so it must be taken off the engine before
    // this function is left, by return or by exception.
    struct HandlerReset {
        TZipFix& Engine;
        ~HandlerReset() { Engine.SetOnFileFound(nullptr); }
    } reset{Engine};
    if (Record) {
        Engine.SetOnFileFound([&result](TObject* Sender, const String& Filename, bool FileInfoIsOK) {
            result.Events.push_back({Filename, FileInfoIsOK});
            result.Senders.push_back(Sender);
        });
    } else {
        Engine.SetOnFileFound(nullptr);
    }
    TMemoryStream target;
    // With the default Prefix of 0 this loads nothing and the target stays empty.
    LoadBytes(target, Bytes(Prefix, 0xA5));
    Engine.FixStream(&Source, &target);
    result.Output = StreamBytes(target);
    return result;
}

RunResult SalvageWith(TZipFix& Engine, const Bytes& Input)
{
    TMemoryStream source;
    LoadBytes(source, Input);
    return SalvageStream(Engine, source);
}

RunResult Salvage(const Bytes& Input)
{
    // A fresh engine carries no state over from an earlier run, unlike one passed to SalvageWith.
    TZipFix engine(nullptr);
    return SalvageWith(engine, Input);
}

Bytes SalvageWithoutHandler(const Bytes& Input)
{
    TZipFix engine(nullptr);
    TMemoryStream source;
    LoadBytes(source, Input);
    return SalvageStream(engine, source, false).Output;
}

std::vector<std::string> KeptNames(const std::vector<Event>& Events)
{
    std::vector<std::string> names;
    for (const auto& event : Events)
        if (event.FileInfoIsOK)
            names.push_back(event.Filename);
    return names;
}

std::vector<std::string> GivenUpNames(const std::vector<Event>& Events)
{
    std::vector<std::string> names;
    for (const auto& event : Events)
        if (!event.FileInfoIsOK)
            names.push_back(event.Filename);
    return names;
}

std::string OutcomeOf(const std::function<void()>& Run)
{
    // The first matching handler wins, so the specific classes stand before EStreamError,
    // Exception and std::exception; a base class placed earlier would report its descendants under
    // its own name.
    try {
        Run();
    } catch (const EOutOfMemory& e) {
        return "EOutOfMemory|" + e.Message();
    } catch (const EWriteError& e) {
        return "EWriteError|" + e.Message();
    } catch (const EReadError& e) {
        return "EReadError|" + e.Message();
    } catch (const EFOpenError& e) {
        return "EFOpenError|" + e.Message();
    } catch (const EFCreateError& e) {
        return "EFCreateError|" + e.Message();
    } catch (const EStreamError& e) {
        return "EStreamError|" + e.Message();
    } catch (const Exception& e) {
        return "Exception|" + e.Message();
    } catch (const std::bad_alloc& e) {
        return std::string("std::bad_alloc|") + e.what();
    } catch (const std::exception& e) {
        // The text of typeid's name depends on the compiler, so tests should not expect a readable
        // class name here.
        return std::string(typeid(e).name()) + "|" + e.what();
    }
    return "returned";
}

} // namespace ziptest
