#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "Directory"; columns in msidb/rows/row_columns.def.
class DirectoryRow : public Record {
    MSIDB_ROW_CLASS_BODY(DirectoryRow, MSIDB_DIRECTORY_ROW_COLUMNS)
    MSIDB_ROW_LOADER(DirectoryRow, MSIDB_DIRECTORY_ROW_COLUMNS)
};

}  // namespace msidb
