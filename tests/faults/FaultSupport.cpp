#include "FaultSupport.h"

#include <stdexcept>
#include <typeinfo>

namespace faults {

Bytes SampleArchive()
{
    using namespace ziptest;
    LocalHeader controlByteInName;
    controlByteInName.Name = "bad\x01name";
    LocalHeader largerThanItsData = StoredHeader("compressed-larger-than-uncompressed", ToBytes("123456789"));
    largerThanItsData.UncompressedSize = 3;

    ZipBuilder b;
    b.StoredEntry("first.txt", "one")
        .Junk(7)
        .Header(controlByteInName)
        .Data("xx")
        .StreamedEntry("streamed/a-name-that-needs-a-heap-block.txt", "two two")
        .Header(largerThanItsData)
        .Data("123456789")
        .StoredEntry("third", "3")
        .StoredEntry("fourth/another-name-that-needs-a-heap-block", "four")
        .StoredEntry("fifth", "five");
    return b.Result();
}

GoodRun SalvageWith(TZipFix& Engine, const Bytes& Input)
{
    GoodRun run;
    Engine.SetOnFileFound([&run](TObject*, const String& Filename, bool FileInfoIsOK) {
        run.Events.push_back({Filename, FileInfoIsOK});
    });
    TMemoryStream source;
    TMemoryStream target;
    LoadBytes(source, Input);
    Engine.FixStream(&source, &target);
    Engine.SetOnFileFound(nullptr);
    run.Output = StreamBytes(target);
    return run;
}

void LoadBytes(TMemoryStream& Stream, const Bytes& Data)
{
    Stream.Write(Data.data(), static_cast<std::int64_t>(Data.size()));
}

Bytes StreamBytes(const TMemoryStream& Stream)
{
    if (Stream.Size() == 0)
        return {};
    return Bytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

std::string OutcomeOf(const std::function<void()>& Run)
{
    try {
        Run();
    } catch (const EOutOfMemory& e) {
        return "EOutOfMemory|" + e.Message();
    } catch (const EWriteError& e) {
        return "EWriteError|" + e.Message();
    } catch (const Exception& e) {
        return "Exception|" + e.Message();
    } catch (const std::bad_alloc& e) {
        return std::string("std::bad_alloc|") + e.what();
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + "|" + e.what();
    }
    return "returned";
}

} // namespace faults
