#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "Feature"; columns in msidb/rows/row_columns.def.
class FeatureRow : public Record {
    MSIDB_ROW_CLASS_BODY(FeatureRow, MSIDB_FEATURE_ROW_COLUMNS)
    MSIDB_ROW_LOADER(FeatureRow, MSIDB_FEATURE_ROW_COLUMNS)
};

}  // namespace msidb
