/*
 * Keeps a Component row's six columns both in members and in record fields 1 to 6. The
 * fetched-handle constructor copies the fields into the members, and each setter writes both the
 * member and the field.
 */
#include "msidb/rows/component_row.h"

namespace msidb {

// Creates an empty record of kColumns fields, so that the setters have a record to write into.
ComponentRow::ComponentRow() { create(kColumns); }

// Adopts a handle delivered by a view fetch. Field 4 is read as an integer and the other fields as
// text; a null Attributes field yields the API's MSI_NULL_INTEGER.
ComponentRow::ComponentRow(MSIHANDLE fetched) : Record(fetched) {
    m_component = getString(1);
    m_componentId = getString(2);
    m_directory = getString(3);
    m_attributes = getInteger(4);
    m_condition = getString(5);
    m_keyPath = getString(6);
}

void ComponentRow::setComponent(const std::string& value) {
    m_component = value;
    setString(1, value);
}

void ComponentRow::setComponentId(const std::string& value) {
    m_componentId = value;
    setString(2, value);
}

void ComponentRow::setDirectory(const std::string& value) {
    m_directory = value;
    setString(3, value);
}

void ComponentRow::setAttributes(int value) {
    m_attributes = value;
    setInteger(4, value);
}

void ComponentRow::setCondition(const std::string& value) {
    m_condition = value;
    setString(5, value);
}

void ComponentRow::setKeyPath(const std::string& value) {
    m_keyPath = value;
    setString(6, value);
}

}  // namespace msidb
