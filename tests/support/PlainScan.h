// The candidate rules said plainly: one candidate after another, each
// checked field by field, with the first signature from each offset on
// listed beforehand and no skip tables. The engine's scan must report and
// keep exactly what this does, for inputs too long to write out by hand.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "EngineSupport.h"

namespace ziptest {

// The input bytes of one kept entry, from its local header up to its data's
// end or its descriptor's end.
struct KeptPart {
    std::int64_t Start = 0;
    std::int64_t End = 0;
    friend bool operator==(const KeptPart&, const KeptPart&) = default;
};

struct PlainOutcome {
    // One per candidate, in file order: its name, or none when the name is
    // unusable, and whether it is kept.
    std::vector<Event> Events;
    // One per kept entry, in order.
    std::vector<KeptPart> Parts;

    std::vector<std::uint32_t> KeptOffsets() const;
};

PlainOutcome PlainScan(std::span<const std::uint8_t> Input);

// A name of 1 to 80 bytes, none of them below 0x20.
bool IsUsableName(const std::string& Name);

} // namespace ziptest
