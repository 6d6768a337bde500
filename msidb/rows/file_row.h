#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "File"; columns in msidb/rows/row_columns.def.
class FileRow : public Record {
    MSIDB_ROW_CLASS_BODY(FileRow, MSIDB_FILE_ROW_COLUMNS)
    MSIDB_ROW_LOADER(FileRow, MSIDB_FILE_ROW_COLUMNS)
};

}  // namespace msidb
