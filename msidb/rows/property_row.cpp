/*
 * Builds Property rows, a name and its value, as an empty record, from two strings, or from a
 * fetched record.
 */
#include "msidb/rows/property_row.h"

namespace msidb {

PropertyRow::PropertyRow() { create(kColumns); }

// The record must exist before the setters write fields 1 and 2.
PropertyRow::PropertyRow(const std::string& property, const std::string& value) {
    create(kColumns);
    setProperty(property);
    setValue(value);
}

PropertyRow::PropertyRow(MSIHANDLE fetched) : Record(fetched) {
    m_property = getString(1);
    m_value = getString(2);
}

void PropertyRow::setProperty(const std::string& value) {
    m_property = value;
    setString(1, value);
}

void PropertyRow::setValue(const std::string& value) {
    m_value = value;
    setString(2, value);
}

}  // namespace msidb
