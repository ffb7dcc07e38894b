#include "PlainScan.h"

#include <algorithm>
#include <stdexcept>

namespace ziptest {

namespace {

constexpr std::int64_t LocalHeaderSize = 30;
constexpr std::int64_t DescriptorSize = 16;
constexpr std::size_t MaxNameLength = 80;
constexpr std::uint8_t LocalHeaderSignature[] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::uint8_t DescriptorSignature[] = {0x50, 0x4B, 0x07, 0x08};

// The little-endian value of Width bytes at At; the rules never read past
// the input, so a read there is a fault of this statement.
std::int64_t Le(std::span<const std::uint8_t> Input, std::int64_t At, int Width)
{
    if (At < 0 || At + Width > static_cast<std::int64_t>(Input.size()))
        throw std::logic_error("the plain scan reads outside the input");
    std::int64_t value = 0;
    for (int i = Width - 1; i >= 0; --i)
        value = value << 8 | Input[static_cast<std::size_t>(At + i)];
    return value;
}

// For each offset, the first offset from there on where Signature stands
// with Room bytes after its first byte; the input size when there is none.
std::vector<std::int64_t> NextSignatures(std::span<const std::uint8_t> Input,
                                         std::span<const std::uint8_t, 4> Signature, std::int64_t Room)
{
    const auto size = static_cast<std::int64_t>(Input.size());
    std::vector<std::int64_t> next(Input.size() + 1, size);
    std::int64_t following = size;
    for (std::int64_t s = size - Room - 1; s >= 0; --s) {
        // A loop rather than memcmp, which libFuzzer intercepts and traces.
        bool found = true;
        for (std::size_t i = 0; i < Signature.size(); ++i)
            found = found && Input[static_cast<std::size_t>(s) + i] == Signature[i];
        if (found)
            following = s;
        next[static_cast<std::size_t>(s)] = following;
    }
    return next;
}

} // namespace

std::vector<std::uint32_t> PlainOutcome::KeptOffsets() const
{
    std::vector<std::uint32_t> offsets;
    for (const auto& part : Parts)
        offsets.push_back(static_cast<std::uint32_t>(part.Start));
    return offsets;
}

bool IsUsableName(const std::string& Name)
{
    return !Name.empty() && Name.size() <= MaxNameLength &&
           std::none_of(Name.begin(), Name.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x20; });
}

PlainOutcome PlainScan(std::span<const std::uint8_t> Input)
{
    const auto size = static_cast<std::int64_t>(Input.size());
    const auto nextHeader = NextSignatures(Input, LocalHeaderSignature, LocalHeaderSize);
    const auto nextDescriptor = NextSignatures(Input, DescriptorSignature, DescriptorSize);
    PlainOutcome outcome;
    std::int64_t from = 0;
    while (from < size && nextHeader[static_cast<std::size_t>(from)] < size) {
        const std::int64_t s = nextHeader[static_cast<std::size_t>(from)];
        const std::int64_t n = Le(Input, s + 26, 2);
        const std::int64_t dataStart = s + LocalHeaderSize + n + Le(Input, s + 28, 2);
        std::string name;
        if (n >= 1 && s + LocalHeaderSize + n <= size)
            name.assign(Input.begin() + s + LocalHeaderSize, Input.begin() + s + LocalHeaderSize + n);
        if (!IsUsableName(name))
            name.clear();
        std::int64_t compressed = Le(Input, s + 18, 4);
        std::int64_t uncompressed = Le(Input, s + 22, 4);
        std::int64_t end = dataStart + compressed;
        bool kept = !name.empty();
        if (kept && (Le(Input, s + 6, 2) & DataDescriptorFlag)) {
            // The first descriptor signature from three bytes before the data on.
            const std::int64_t d = dataStart < size ? nextDescriptor[static_cast<std::size_t>(dataStart - 3)] : size;
            kept = d < size;
            if (kept) {
                compressed = Le(Input, d + 8, 4);
                uncompressed = Le(Input, d + 12, 4);
                end = d + DescriptorSize;
                kept = d - dataStart == compressed;
            }
        }
        kept = kept && end <= size && compressed <= uncompressed;
        outcome.Events.push_back({name, kept});
        if (kept)
            outcome.Parts.push_back({s, end});
        from = kept ? end - 3 : s + 4;
    }
    return outcome;
}

} // namespace ziptest
