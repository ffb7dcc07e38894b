/*
 * Builds the archive in memory with ZipBuilder, mixing sound entries with junk bytes and two
 * headers altered by hand.
 */
#include "FaultSupport.h"

namespace faults {

Bytes SampleArchive()
{
    using namespace ziptest;
    LocalHeader controlByteInName;
    // The escape ends at the n, which is no hex digit; a letter from a to f would be absorbed into
    // it.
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

} // namespace faults
