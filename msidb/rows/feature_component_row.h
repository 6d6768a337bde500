#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "FeatureComponents"; columns in msidb/rows/row_columns.def.
class FeatureComponentRow : public Record {
    MSIDB_ROW_CLASS_BODY(FeatureComponentRow, MSIDB_FEATURE_COMPONENT_ROW_COLUMNS)
    MSIDB_ROW_LOADER(FeatureComponentRow, MSIDB_FEATURE_COMPONENT_ROW_COLUMNS)
};

}  // namespace msidb
