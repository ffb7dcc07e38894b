// Composes zip byte sequences in code: local headers with every field
// settable, data, data descriptors, junk and truncation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ziptest {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view Text);
std::string ToString(const Bytes& Data);
std::uint32_t Crc32(const Bytes& Data);
// Bytes that vary with Seed and hold no "P", so no signature of any record.
Bytes Noise(std::size_t Count, std::uint32_t Seed = 12345);

inline constexpr std::uint16_t DataDescriptorFlag = 0x0008;
inline constexpr std::uint16_t Stored = 0;
inline constexpr std::uint16_t Deflated = 8;

// The fields of a local file header (APPNOTE 4.3.7). The two lengths follow
// Name and Extra unless they are set, so that a header can lie about them.
struct LocalHeader {
    std::uint16_t VersionNeeded = 20;
    std::uint16_t Flags = 0;
    std::uint16_t Method = Stored;
    std::uint16_t ModTime = 0x7A2B;
    std::uint16_t ModDate = 0x5991;
    std::uint32_t Crc32 = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t UncompressedSize = 0;
    std::optional<std::uint16_t> FileNameLength;
    std::optional<std::uint16_t> ExtraFieldLength;
    std::string Name = "a.txt";
    Bytes Extra;
};

// A stored entry's header that matches Data: its crc-32 and both sizes.
LocalHeader StoredHeader(std::string Name, const Bytes& Data);

class ZipBuilder {
public:
    // Offset of the next byte appended.
    std::size_t Size() const noexcept { return FBytes.size(); }
    const Bytes& Result() const noexcept { return FBytes; }

    ZipBuilder& Header(const LocalHeader& Fields);
    ZipBuilder& Data(const Bytes& Content);
    ZipBuilder& Data(std::string_view Content);
    // A 16-byte data descriptor with its signature.
    ZipBuilder& Descriptor(std::uint32_t Crc, std::uint32_t CompressedSize, std::uint32_t UncompressedSize);
    // A stored entry with a correct header and its data.
    ZipBuilder& StoredEntry(const std::string& Name, const Bytes& Data);
    ZipBuilder& StoredEntry(const std::string& Name, std::string_view Data);
    // A stored bit-3 entry: the header's crc and sizes are zero, the
    // descriptor after the data carries the real ones.
    ZipBuilder& StreamedEntry(const std::string& Name, std::string_view Data);

    ZipBuilder& Raw(const Bytes& Data);
    ZipBuilder& Raw(std::initializer_list<std::uint8_t> Data);
    ZipBuilder& Junk(std::size_t Count, std::uint8_t Fill = 'x');
    ZipBuilder& U8(std::uint8_t Value);
    ZipBuilder& U16(std::uint16_t Value);
    ZipBuilder& U32(std::uint32_t Value);
    ZipBuilder& U64(std::uint64_t Value);
    ZipBuilder& TruncateTo(std::size_t Size);

private:
    Bytes FBytes;
};

} // namespace ziptest
