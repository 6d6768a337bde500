#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "Component"; columns in msidb/rows/row_columns.def.
class ComponentRow : public Record {
    MSIDB_ROW_CLASS_BODY(ComponentRow, MSIDB_COMPONENT_ROW_COLUMNS)
    MSIDB_ROW_LOADER(ComponentRow, MSIDB_COMPONENT_ROW_COLUMNS)
};

}  // namespace msidb
