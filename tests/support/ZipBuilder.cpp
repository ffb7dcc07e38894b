#include "ZipBuilder.h"

#include <array>

namespace ziptest {

namespace {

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

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes Noise(std::size_t count, std::uint32_t seed)
{
    Bytes bytes(count);
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 23);
        if (byte == 0x50)
            byte = 0x51;
    }
    return bytes;
}

std::uint32_t Crc32(const Bytes& data)
{
    static const auto table = MakeCrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : data)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

LocalHeader StoredHeader(std::string name, const Bytes& data)
{
    LocalHeader header;
    header.Name = std::move(name);
    header.Crc32 = Crc32(data);
    header.CompressedSize = static_cast<std::uint32_t>(data.size());
    header.UncompressedSize = static_cast<std::uint32_t>(data.size());
    return header;
}

ZipBuilder& ZipBuilder::Header(const LocalHeader& header)
{
    Raw({0x50, 0x4B, 0x03, 0x04});
    U16(header.VersionNeeded).U16(header.Flags).U16(header.Method).U16(header.ModTime).U16(header.ModDate);
    U32(header.Crc32).U32(header.CompressedSize).U32(header.UncompressedSize);
    U16(header.FileNameLength.value_or(static_cast<std::uint16_t>(header.Name.size())));
    U16(header.ExtraFieldLength.value_or(static_cast<std::uint16_t>(header.Extra.size())));
    Data(header.Name);
    return Raw(header.Extra);
}

ZipBuilder& ZipBuilder::Data(const Bytes& data) { return Raw(data); }

ZipBuilder& ZipBuilder::Data(std::string_view data) { return Raw(ToBytes(data)); }

ZipBuilder& ZipBuilder::Descriptor(std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t uncompressedSize)
{
    return Raw({0x50, 0x4B, 0x07, 0x08}).U32(crc).U32(compressedSize).U32(uncompressedSize);
}

ZipBuilder& ZipBuilder::StoredEntry(const std::string& name, const Bytes& data)
{
    return Header(StoredHeader(name, data)).Data(data);
}

ZipBuilder& ZipBuilder::StoredEntry(const std::string& name, std::string_view data)
{
    return StoredEntry(name, ToBytes(data));
}

ZipBuilder& ZipBuilder::StreamedEntry(const std::string& name, std::string_view data)
{
    LocalHeader header;
    header.Name = name;
    header.Flags = DataDescriptorFlag;
    const auto size = static_cast<std::uint32_t>(data.size());
    return Header(header).Data(data).Descriptor(Crc32(ToBytes(data)), size, size);
}

ZipBuilder& ZipBuilder::Raw(const Bytes& bytes)
{
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ZipBuilder& ZipBuilder::Raw(std::initializer_list<std::uint8_t> bytes)
{
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ZipBuilder& ZipBuilder::Junk(std::size_t count, std::uint8_t fill)
{
    FBytes.insert(FBytes.end(), count, fill);
    return *this;
}

ZipBuilder& ZipBuilder::U8(std::uint8_t value)
{
    FBytes.push_back(value);
    return *this;
}

ZipBuilder& ZipBuilder::U16(std::uint16_t value)
{
    for (int i = 0; i < 2; ++i)
        FBytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
}

ZipBuilder& ZipBuilder::U32(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        FBytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
}

ZipBuilder& ZipBuilder::U64(std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        FBytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
}

ZipBuilder& ZipBuilder::TruncateTo(std::size_t size)
{
    if (size < FBytes.size())
        FBytes.resize(size);
    return *this;
}

} // namespace ziptest
