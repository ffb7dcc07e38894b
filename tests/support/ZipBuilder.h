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

Bytes ToBytes(std::string_view text);
std::string ToString(const Bytes& bytes);
std::uint32_t Crc32(const Bytes& data);
// Bytes that vary with Seed and hold no "P", so no signature of any record.
Bytes Noise(std::size_t count, std::uint32_t seed = 12345);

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
LocalHeader StoredHeader(std::string name, const Bytes& data);

class ZipBuilder {
public:
    // Offset of the next byte appended.
    std::size_t Size() const noexcept { return FBytes.size(); }
    const Bytes& Result() const noexcept { return FBytes; }

    ZipBuilder& Header(const LocalHeader& header);
    ZipBuilder& Data(const Bytes& data);
    ZipBuilder& Data(std::string_view data);
    // A 16-byte data descriptor with its signature.
    ZipBuilder& Descriptor(std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t uncompressedSize);
    // A stored entry with a correct header and its data.
    ZipBuilder& StoredEntry(const std::string& name, const Bytes& data);
    ZipBuilder& StoredEntry(const std::string& name, std::string_view data);
    // A stored bit-3 entry: the header's crc and sizes are zero, the
    // descriptor after the data carries the real ones.
    ZipBuilder& StreamedEntry(const std::string& name, std::string_view data);

    ZipBuilder& Raw(const Bytes& bytes);
    ZipBuilder& Raw(std::initializer_list<std::uint8_t> bytes);
    ZipBuilder& Junk(std::size_t count, std::uint8_t fill = 'x');
    ZipBuilder& U8(std::uint8_t value);
    ZipBuilder& U16(std::uint16_t value);
    ZipBuilder& U32(std::uint32_t value);
    ZipBuilder& U64(std::uint64_t value);
    ZipBuilder& TruncateTo(std::size_t size);


private:
    Bytes FBytes;
};

} // namespace ziptest
