/*
 * A CreateFolder row holds Directory in field 1 and Component in field 2. Each setter writes the
 * member and the field together, and the fetched-handle constructor copies both fields into the
 * members.
 */
#include "msidb/rows/create_folder_row.h"

namespace msidb {

CreateFolderRow::CreateFolderRow() { create(kColumns); }

CreateFolderRow::CreateFolderRow(MSIHANDLE fetched) : Record(fetched) {
    m_directory = getString(1);
    m_component = getString(2);
}

void CreateFolderRow::setDirectory(const std::string& value) {
    m_directory = value;
    setString(1, value);
}

void CreateFolderRow::setComponent(const std::string& value) {
    m_component = value;
    setString(2, value);
}

}  // namespace msidb
