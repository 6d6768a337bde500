/*
 * Builds File rows as an empty record or from a fetched record, and has each setter put its value
 * both in a member and in the record field at the column's position.
 */
#include "msidb/rows/file_row.h"

namespace msidb {

FileRow::FileRow() { create(kColumns); }

// Only fields 1 to 4 and 8 are read, so a loaded row leaves version, language and attributes at
// their default empty or 0 values.
FileRow::FileRow(MSIHANDLE fetched) : Record(fetched) {
    m_file = getString(1);
    m_component = getString(2);
    m_fileName = getString(3);
    m_fileSize = getInteger(4);
    m_sequence = getInteger(8);
}

void FileRow::setFile(const std::string& value) {
    m_file = value;
    setString(1, value);
}

void FileRow::setComponent(const std::string& value) {
    m_component = value;
    setString(2, value);
}

void FileRow::setFileName(const std::string& value) {
    m_fileName = value;
    setString(3, value);
}

void FileRow::setFileSize(int value) {
    m_fileSize = value;
    setInteger(4, value);
}

void FileRow::setVersion(const std::string& value) {
    m_version = value;
    setString(5, value);
}

void FileRow::setLanguage(const std::string& value) {
    m_language = value;
    setString(6, value);
}

void FileRow::setAttributes(int value) {
    m_attributes = value;
    setInteger(7, value);
}

void FileRow::setSequence(int value) {
    m_sequence = value;
    setInteger(8, value);
}

}  // namespace msidb
