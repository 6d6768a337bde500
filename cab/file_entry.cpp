#include "cab/file_entry.h"

#include "cab/cabinet_format.h"

#include <algorithm>
#include <cstring>

namespace cab {

bool appendEntry(StagingFile& file, const FileEntry& entry, CabinetError& error) {
    // Names are at most 255 bytes, so one small buffer holds the whole entry.
    std::uint8_t bytes[16 + format::MaxNameLength + 1];
    format::put32(bytes, entry.size);
    format::put32(bytes + 4, entry.offset);
    format::put16(bytes + 8, entry.folder);
    format::put16(bytes + 10, entry.date);
    format::put16(bytes + 12, entry.time);
    format::put16(bytes + 14, entry.attributes);
    const std::size_t nameSize = std::min<std::size_t>(entry.name.size(), format::MaxNameLength);
    std::memcpy(bytes + 16, entry.name.data(), nameSize);
    bytes[16 + nameSize] = 0;
    return file.append(bytes, static_cast<std::uint32_t>(16 + nameSize + 1), error);
}

bool readEntry(StagingReader& reader, FileEntry& entry, bool& end, CabinetError& error) {
    if (!reader.atEnd(error, end)) return false;
    if (end) return true;
    std::uint8_t bytes[16];
    bool truncated = false;
    if (!reader.readExact(bytes, sizeof bytes, truncated, error) ||
        !reader.readString(entry.name, truncated, error)) {
        if (truncated) {
            error.code = static_cast<int>(ErrorCode::TempFile);
            error.errnoValue = 5;
            error.failed = true;
        }
        return false;
    }
    entry.size = format::get32(bytes);
    entry.offset = format::get32(bytes + 4);
    entry.folder = format::get16(bytes + 8);
    entry.date = format::get16(bytes + 10);
    entry.time = format::get16(bytes + 12);
    entry.attributes = format::get16(bytes + 14);
    return true;
}

}  // namespace cab
