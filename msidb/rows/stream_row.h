#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "_Streams" or "Binary"; columns in msidb/rows/row_columns.def.
class StreamRow : public Record {
    MSIDB_ROW_CLASS_BODY(StreamRow, MSIDB_STREAM_ROW_COLUMNS)
    // Sets the leading columns through their setters.
    StreamRow(const std::string& name, const std::string& data) : StreamRow() {
        setName(name);
        setData(data);
    }
    MSIDB_ROW_LOADER(StreamRow, MSIDB_STREAM_ROW_COLUMNS)
};

}  // namespace msidb
