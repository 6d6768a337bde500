#pragma once
// What a cabinet writer is told at creation, and how it reports failures.

#include <cstdint>
#include <string>

namespace cab {

struct CabinetParameters {
    std::uint32_t maxCabinetSize = 0;   // largest cabinet to produce; 0 means 2147483647
    std::uint32_t folderThreshold = 0;  // compressed bytes after which a folder is closed; 0: no limit
    std::uint32_t headerReserve = 0;    // bytes reserved in the cabinet header (at most 60000)
    std::uint32_t folderReserve = 0;    // bytes reserved in each folder entry (at most 255)
    std::uint32_t dataReserve = 0;      // bytes reserved in each data-block header (at most 255)
    std::int32_t cabinetNumber = 0;     // the caller's own counters, handed back to nextCabinet
    std::int32_t diskNumber = 0;
    std::uint16_t setId = 0;  // written into every header of the set
    std::string diskName;     // at most 255 bytes
    std::string cabinetName;  // at most 255 bytes
    std::string cabinetPath;  // the file written is cabinetPath + cabinetName
};

enum class ErrorCode : int {
    None = 0,
    OpenSource = 1,  // a source file could not be opened, or its name is unusable
    ReadSource = 2,  // a source file could not be read (or is too large for a folder)
    OutOfMemory = 3,
    TempFile = 4,  // a temporary file could not be created, written, read or positioned
    UnknownCompression = 5,
    CabinetFile = 6,  // the cabinet file could not be created or written
    UserAbort = 7,    // a hook asked to stop (status or filePlaced negative, nextCabinet false)
    Compressor = 8,   // the compressor failed
};

struct CabinetError {
    int code = 0;        // an ErrorCode value
    int errnoValue = 0;  // errno-style number from the file interface, 0 where none
    bool failed = false;
};

// Compression types as the cabinet format numbers them.
namespace compression {
inline constexpr int None = 0;
inline constexpr int Mszip = 1;
inline constexpr int NoFolder = 15;  // internal: no folder is open yet
}  // namespace compression

// One line of text for an error: "the cabinet file could not be created or written (errno 13)".
std::string describe(const CabinetError& error);

}  // namespace cab
