/*
 * Builds stream rows whose second field takes a stream loaded from the file at the path given to
 * setData.
 */
#include "msidb/rows/stream_row.h"

namespace msidb {

StreamRow::StreamRow() { create(kColumns); }

StreamRow::StreamRow(const std::string& name, const std::string& data) {
    create(kColumns);
    setName(name);
    setData(data);
}

// Only the name is read back; the data member stays empty.
StreamRow::StreamRow(MSIHANDLE fetched) : Record(fetched) {
    m_name = getString(1);
}

void StreamRow::setName(const std::string& value) {
    m_name = value;
    setString(1, value);
}

void StreamRow::setData(const std::string& value) {
    m_data = value;
    setStream(2, value);
}

}  // namespace msidb
