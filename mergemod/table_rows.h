#pragma once
// All rows of one table, held as records and found by their primary key.

#include "mergemod/table_schema.h"
#include "msidb/record.h"

#include <map>
#include <string>
#include <vector>

namespace msidb {
class Database;
}

namespace mergemod {

// The primary key of `row` as one string, unambiguous for any values.
std::string encodeKey(const TableSchema& schema, const msidb::Record& row);
// The key as a person reads it: "A" or "A, 3".
std::string displayKey(const TableSchema& schema, const msidb::Record& row);
// Whether two rows of `schema` hold the same values, streams compared byte by byte.
// Reads the streams of both rows, so each row takes part in one comparison only.
bool sameRow(const TableSchema& schema, const msidb::Record& a, const msidb::Record& b);

class TableRows {
public:
    TableRows() = default;
    // Reads every row of `schema.name` from `database`.
    TableRows(msidb::Database& database, const TableSchema& schema);
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;
    TableRows(TableRows&&) = default;

    std::vector<msidb::Record>& rows() { return m_rows; }
    // The row with `key` (from encodeKey); nullptr when there is none.
    msidb::Record* find(const std::string& key);
    // Adds `row` (moved in) to the index under its key.
    void add(const TableSchema& schema, msidb::Record row);

private:
    std::vector<msidb::Record> m_rows;
    std::map<std::string, std::size_t> m_index;
};

}  // namespace mergemod
