#pragma once
// File entries as they are staged and written: 16 bytes and the NUL-terminated name.

#include "cab/cabinet_parameters.h"
#include "cab/staging_file.h"

#include <cstdint>
#include <string>

namespace cab {

struct FileEntry {
    std::uint32_t size = 0;    // cbFile
    std::uint32_t offset = 0;  // uoffFolderStart
    std::uint16_t folder = 0;  // iFolder, or one of the continuation marks
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint16_t attributes = 0;
    std::string name;
};

// Appends the entry's bytes to `file`.
bool appendEntry(StagingFile& file, const FileEntry& entry, CabinetError& error);
// The next entry; `end` is set when there is none. A cut-off entry is a code-4 error.
bool readEntry(StagingReader& reader, FileEntry& entry, bool& end, CabinetError& error);

}  // namespace cab
