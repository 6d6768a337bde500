#pragma once
// Sizes, flags and byte order of the cabinet file format (version 1.3).

#include <cstddef>
#include <cstdint>

namespace cab::format {

inline constexpr std::uint32_t BlockSize = 32768;  // uncompressed bytes of a full data block
inline constexpr std::uint32_t HeaderSize = 36;
inline constexpr std::uint32_t ReserveFieldsSize = 4;  // cbCFHeader, cbCFFolder, cbCFData
inline constexpr std::uint32_t FolderEntrySize = 8;
inline constexpr std::uint32_t FileEntrySize = 16;  // without the name
inline constexpr std::uint32_t DataHeaderSize = 8;
inline constexpr std::uint32_t CsumSize = 4;         // csum leads a data block and is not summed itself
inline constexpr std::uint32_t MaxNameLength = 255;  // bytes, without the NUL
inline constexpr std::uint32_t MaxHeaderReserve = 60000;
inline constexpr std::uint32_t MaxItemReserve = 255;
inline constexpr std::uint32_t MaxCount = 65535;  // files, folders, blocks of a folder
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
inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The fixed part of the cabinet header (CFHEADER) and, when any reserve is set, its
// reserve fields; the reserve area, the names of linked cabinets, the folder and
// file entries and the data follow it.
struct Header {
    char signature[4] = {'M', 'S', 'C', 'F'};
    std::uint32_t cbCabinet = 0;  // size of the whole cabinet file
    std::uint32_t coffFiles = 0;  // offset of the first file entry
    std::uint8_t versionMinor = 3;
    std::uint8_t versionMajor = 1;
    std::uint16_t cFolders = 0;
    std::uint16_t cFiles = 0;
    std::uint16_t flags = 0;
    std::uint16_t setId = 0;
    std::uint16_t iCabinet = 0;
    // Written only with flag::ReservePresent.
    std::uint16_t cbCFHeader = 0;
    std::uint8_t cbCFFolder = 0;
    std::uint8_t cbCFData = 0;
};

// A folder entry (CFFOLDER) without its reserve.
struct FolderEntry {
    std::uint32_t coffCabStart = 0;  // offset of the folder's first data block
    std::uint16_t cCFData = 0;       // data blocks of the folder in this cabinet
    std::uint16_t typeCompress = 0;
};

// A data block's header (CFDATA) without its reserve.
struct DataHeader {
    std::uint32_t csum = 0;
    std::uint16_t cbData = 0;    // payload bytes
    std::uint16_t cbUncomp = 0;  // uncompressed bytes; 0 for the first part of a split block
};

// A file entry (CFFILE) without its name, which follows NUL-terminated.
struct FileFields {
    std::uint32_t cbFile = 0;           // uncompressed size
    std::uint32_t uoffFolderStart = 0;  // offset in the folder's uncompressed stream
    std::uint16_t iFolder = 0;          // folder index or one of the marks
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint16_t attribs = 0;
};

// Each structure is written and read by exactly one pair of functions; the writers
// return the bytes written. `out` has room for the structure's size.
std::uint32_t writeHeader(const Header& header, std::uint8_t* out);
void writeFolderEntry(const FolderEntry& entry, std::uint8_t* out);
FolderEntry readFolderEntry(const std::uint8_t* in);
void writeDataHeader(const DataHeader& header, std::uint8_t* out);
void writeFileFields(const FileFields& fields, std::uint8_t* out);
FileFields readFileFields(const std::uint8_t* in);

// The format's checksum: XOR of little-endian 32-bit words; a trailing 1 to 3 bytes
// are folded in most significant first.
std::uint32_t checksum(const std::uint8_t* data, std::size_t size, std::uint32_t seed);

// csum of a data block: its header (DataHeaderSize bytes from the csum field on, then
// `dataReserve` bytes) and `payloadSize` bytes of payload at `payload`. The csum field
// itself is not summed.
std::uint32_t blockChecksum(const std::uint8_t* header, std::uint32_t dataReserve, const std::uint8_t* payload,
                            std::uint32_t payloadSize);

}  // namespace cab::format
