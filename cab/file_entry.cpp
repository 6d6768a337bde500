/*
 * Converts FileEntry records to and from their staged byte form: the fixed fields laid out by
 * format::writeFileFields and readFileFields, followed by the name and a NUL. appendEntry writes
 * one record to a StagingFile. readEntry takes the next record from a StagingReader and reports a
 * clean end separately from a record cut off partway.
 */
#include "cab/file_entry.h"

#include "cab/cabinet_failure.h"
#include "cab/cabinet_format.h"

#include <algorithm>
#include <cstring>

namespace cab {

bool appendEntry(StagingFile& file, const FileEntry& entry, CabinetError& error) {
    // Names are at most 255 bytes, so one small buffer holds the whole entry.
    std::uint8_t bytes[format::FileEntrySize + format::MaxNameLength + 1];
    format::writeFileFields(
        format::FileFields{entry.size, entry.offset, entry.folder, entry.date, entry.time, entry.attributes}, bytes);
    // Longer names are cut at MaxNameLength, so the name and its NUL always fit the stack buffer.
    const std::size_t nameSize = std::min<std::size_t>(entry.name.size(), format::MaxNameLength);
    std::memcpy(bytes + format::FileEntrySize, entry.name.data(), nameSize);
    bytes[format::FileEntrySize + nameSize] = 0;
    return file.append(bytes, static_cast<std::uint32_t>(format::FileEntrySize + nameSize + 1), error);
}

bool readEntry(StagingReader& reader, FileEntry& entry, bool& end, CabinetError& error) {
    // The end is checked only between records, so running out of data here sets `end` rather than
    // counting as a cut-off entry.
    if (!reader.atEnd(error, end)) return false;
    if (end) return true;
    std::uint8_t bytes[format::FileEntrySize];
    bool truncated = false;
    if (!reader.readExact(bytes, sizeof bytes, truncated, error) || !reader.readString(entry.name, truncated, error))
        return truncated ? fail(error, ErrorCode::TempFile, error_number::IoError) : false;
    const format::FileFields fields = format::readFileFields(bytes);
    entry.size = fields.cbFile;
    entry.offset = fields.uoffFolderStart;
    entry.folder = fields.iFolder;
    entry.date = fields.date;
    entry.time = fields.time;
    entry.attributes = fields.attribs;
    return true;
}

}  // namespace cab
