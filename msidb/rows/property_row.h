#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "Property"; columns in msidb/rows/row_columns.def.
class PropertyRow : public Record {
    MSIDB_ROW_CLASS_BODY(PropertyRow, MSIDB_PROPERTY_ROW_COLUMNS)
    // Sets the leading columns through their setters.
    PropertyRow(const std::string& property, const std::string& value) : PropertyRow() {
        setProperty(property);
        setValue(value);
    }
    MSIDB_ROW_LOADER(PropertyRow, MSIDB_PROPERTY_ROW_COLUMNS)
};

}  // namespace msidb
