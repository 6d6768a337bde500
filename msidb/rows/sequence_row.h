#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "InstallExecuteSequence"; columns in msidb/rows/row_columns.def.
class SequenceRow : public Record {
    MSIDB_ROW_CLASS_BODY(SequenceRow, MSIDB_SEQUENCE_ROW_COLUMNS)
};

}  // namespace msidb
