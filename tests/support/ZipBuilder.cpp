/*
 * Builds zip bytes by appending to one vector, and computes the CRC-32 values that go into them.
 * The entry methods compose Header, Raw and Descriptor, which in turn rest on the little-endian
 * integer writers, and the appending methods return the builder so that calls chain in file order.
 * Nothing is checked for consistency: wrong lengths, sizes or checksums go out as given.
 */
#include "ZipBuilder.h"

#include <array>

namespace ziptest {

namespace {

// Entry i is the CRC register after shifting the eight bits of i through the bit-reversed CRC-32
// polynomial, so Crc32 can take a whole byte per step.
std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

Bytes ToBytes(std::string_view Text) { return Bytes(Text.begin(), Text.end()); }

std::string ToString(const Bytes& Data) { return std::string(Data.begin(), Data.end()); }

Bytes Noise(std::size_t Count, std::uint32_t Seed)
{
    Bytes bytes(Count);
    for (auto& byte : bytes) {
        // Unsigned arithmetic wraps, so the same Seed gives the same bytes everywhere. The byte
        // comes from the high bits because the low bits of such a generator repeat after short
        // periods.
        Seed = Seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(Seed >> 23);
        if (byte == 0x50)
            byte = 0x51;
    }
    return bytes;
}

std::uint32_t Crc32(const Bytes& Data)
{
    static const auto table = MakeCrcTable();
    // Starting from all ones and inverting at the end is what zip expects: "123456789" gives
    // 0xCBF43926, and empty data gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : Data)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

LocalHeader StoredHeader(std::string Name, const Bytes& Data)
{
    LocalHeader header;
    header.Name = std::move(Name);
    header.Crc32 = Crc32(Data);
    header.CompressedSize = static_cast<std::uint32_t>(Data.size());
    header.UncompressedSize = static_cast<std::uint32_t>(Data.size());
    return header;
}

ZipBuilder& ZipBuilder::Header(const LocalHeader& Fields)
{
    Raw({0x50, 0x4B, 0x03, 0x04});
    // The order of these calls is the record's layout; with the signature they make 30 bytes
    // before the name.
    U16(Fields.VersionNeeded).U16(Fields.Flags).U16(Fields.Method).U16(Fields.ModTime).U16(Fields.ModDate);
    U32(Fields.Crc32).U32(Fields.CompressedSize).U32(Fields.UncompressedSize);
    // A length set by the caller wins over the real one, while the name is still written in full.
    U16(Fields.FileNameLength.value_or(static_cast<std::uint16_t>(Fields.Name.size())));
    U16(Fields.ExtraFieldLength.value_or(static_cast<std::uint16_t>(Fields.Extra.size())));
    Data(Fields.Name);
    return Raw(Fields.Extra);
}

ZipBuilder& ZipBuilder::Data(const Bytes& Content) { return Raw(Content); }

ZipBuilder& ZipBuilder::Data(std::string_view Content) { return Raw(ToBytes(Content)); }

ZipBuilder& ZipBuilder::Descriptor(std::uint32_t Crc, std::uint32_t CompressedSize, std::uint32_t UncompressedSize)
{
    return Raw({0x50, 0x4B, 0x07, 0x08}).U32(Crc).U32(CompressedSize).U32(UncompressedSize);
}

ZipBuilder& ZipBuilder::StoredEntry(const std::string& Name, const Bytes& Data)
{
    return Header(StoredHeader(Name, Data)).Raw(Data);
}

ZipBuilder& ZipBuilder::StoredEntry(const std::string& Name, std::string_view Data)
{
    return StoredEntry(Name, ToBytes(Data));
}

ZipBuilder& ZipBuilder::StreamedEntry(const std::string& Name, std::string_view Data)
{
    LocalHeader header;
    header.Name = Name;
    header.Flags = DataDescriptorFlag;
    const auto size = static_cast<std::uint32_t>(Data.size());
    return Header(header).Raw(ToBytes(Data)).Descriptor(Crc32(ToBytes(Data)), size, size);
}

ZipBuilder& ZipBuilder::Raw(const Bytes& Data)
{
    // Data must not be this builder's own Result(), as a vector cannot insert a range of itself.
    FBytes.insert(FBytes.end(), Data.begin(), Data.end());
    return *this;
}

ZipBuilder& ZipBuilder::Raw(std::initializer_list<std::uint8_t> Data)
{
    FBytes.insert(FBytes.end(), Data.begin(), Data.end());
    return *this;
}

ZipBuilder& ZipBuilder::Junk(std::size_t Count, std::uint8_t Fill)
{
    FBytes.insert(FBytes.end(), Count, Fill);
    return *this;
}

ZipBuilder& ZipBuilder::U8(std::uint8_t Value)
{
    FBytes.push_back(Value);
    return *this;
}

ZipBuilder& ZipBuilder::U16(std::uint16_t Value)
{
    // Lowest byte first: 0x1234 is appended as 34 12.
    for (int i = 0; i < 2; ++i)
        FBytes.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
    return *this;
}

ZipBuilder& ZipBuilder::U32(std::uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        FBytes.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
    return *this;
}

ZipBuilder& ZipBuilder::U64(std::uint64_t Value)
{
    for (int i = 0; i < 8; ++i)
        FBytes.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
    return *this;
}

ZipBuilder& ZipBuilder::TruncateTo(std::size_t Size)
{
    // Only ever shortens; a Size at or past the end changes nothing.
    if (Size < FBytes.size())
        FBytes.resize(Size);
    return *this;
}

} // namespace ziptest
