#pragma once
// Writes one cabinet file from the three staging files of a cabinet.

#include "cab/cabinet_hooks.h"
#include "cab/cabinet_parameters.h"
#include "cab/staging_file.h"
#include "platform/fileio/file_io.h"

#include <cstdint>
#include <string>

namespace cab {

struct CabinetContents {
    const CabinetParameters& parameters;
    std::uint16_t cabinetIndex;
    const std::string* prevCabinet;  // both null, or both set: previous cabinet and disk
    const std::string* prevDisk;
    const std::string* nextCabinet;
    const std::string* nextDisk;
    StagingFile& folders;  // coffCabStart relative to the start of `data`
    StagingFile& files;
    StagingFile& data;
    std::uint32_t folderCount;
    std::uint32_t fileCount;
};

// Header size: 36, the reserve area, and the names of the linked cabinets.
std::uint64_t headerSize(const CabinetContents& contents);

// Writes cabinetPath + cabinetName. The file carries "!CAB" in place of its signature
// until everything else is written; on failure it is closed and removed. `buffer`
// holds 32768 bytes.
bool assembleCabinet(platform::fileio::FileIo& io, const CabinetContents& contents, CabinetHooks& hooks,
                     std::uint8_t* buffer, std::uint32_t& estimatedSize, std::uint32_t& actualSize,
                     CabinetError& error);

}  // namespace cab
