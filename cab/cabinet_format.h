#pragma once
// Sizes, flags and byte order of the cabinet file format (version 1.3).

#include <cstddef>
#include <cstdint>

namespace cab::format {

inline constexpr std::uint32_t BlockSize = 32768;         // uncompressed bytes of a full data block
inline constexpr std::uint32_t HeaderSize = 36;
inline constexpr std::uint32_t ReserveFieldsSize = 4;     // cbCFHeader, cbCFFolder, cbCFData
inline constexpr std::uint32_t FolderEntrySize = 8;
inline constexpr std::uint32_t FileEntrySize = 16;        // without the name
inline constexpr std::uint32_t DataHeaderSize = 8;
inline constexpr std::uint32_t MaxNameLength = 255;       // bytes, without the NUL
inline constexpr std::uint32_t MaxHeaderReserve = 60000;
inline constexpr std::uint32_t MaxItemReserve = 255;
inline constexpr std::uint32_t MaxCount = 65535;          // files, folders, blocks of a folder
// The largest MSZIP payload this writer produces for n input bytes: "CK" plus one
// stored deflate block (1 header byte, LEN and NLEN) when deflate would not shrink it.
inline constexpr std::uint32_t worstPayload(std::uint32_t n) { return n + 7; }

namespace flag {
inline constexpr std::uint16_t PrevCabinet = 0x0001;
inline constexpr std::uint16_t NextCabinet = 0x0002;
inline constexpr std::uint16_t ReservePresent = 0x0004;
}  // namespace flag

// iFolder values of files that span cabinets.
namespace mark {
inline constexpr std::uint16_t ContinuedFromPrev = 0xFFFD;
inline constexpr std::uint16_t ContinuedToNext = 0xFFFE;
inline constexpr std::uint16_t PrevAndNext = 0xFFFF;
}  // namespace mark

inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The format's checksum: XOR of little-endian 32-bit words; a trailing 1 to 3 bytes
// are folded in most significant first.
std::uint32_t checksum(const std::uint8_t* data, std::size_t size, std::uint32_t seed);

// csum of a framed data block: `block` points at the csum field, followed by cbData,
// cbUncomp, `dataReserve` bytes and `payloadSize` bytes of payload.
std::uint32_t blockChecksum(const std::uint8_t* block, std::uint32_t dataReserve, std::uint32_t payloadSize);

}  // namespace cab::format
