/*
 * A Directory row keeps Directory, Directory_Parent and DefaultDir in fields 1 to 3. Each setter
 * keeps its member and its field in step.
 */
#include "msidb/rows/directory_row.h"

namespace msidb {

DirectoryRow::DirectoryRow() { create(kColumns); }

// The fields are read only at construction, so a change made later through Record's own setters
// does not show in the members.
DirectoryRow::DirectoryRow(MSIHANDLE fetched) : Record(fetched) {
    m_directory = getString(1);
    m_directoryParent = getString(2);
    m_defaultDir = getString(3);
}

void DirectoryRow::setDirectory(const std::string& value) {
    m_directory = value;
    setString(1, value);
}

void DirectoryRow::setDirectoryParent(const std::string& value) {
    m_directoryParent = value;
    setString(2, value);
}

void DirectoryRow::setDefaultDir(const std::string& value) {
    m_defaultDir = value;
    setString(3, value);
}

}  // namespace msidb
