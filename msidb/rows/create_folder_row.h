#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "CreateFolder"; columns in msidb/rows/row_columns.def.
class CreateFolderRow : public Record {
    MSIDB_ROW_CLASS_BODY(CreateFolderRow, MSIDB_CREATE_FOLDER_ROW_COLUMNS)
    MSIDB_ROW_LOADER(CreateFolderRow, MSIDB_CREATE_FOLDER_ROW_COLUMNS)
};

}  // namespace msidb
