#pragma once
// The shape of a package's tables as its _Columns table describes them, and the SQL
// that creates a table of that shape in another package.

#include <map>
#include <string>
#include <vector>

namespace msidb {
class Database;
}

namespace mergemod {

struct ColumnSchema {
    std::string name;
    int type = 0;  // the column type bits as _Columns stores them

    bool isInteger() const;
    bool isStream() const;
    bool isKey() const;
    bool isNullable() const;
    bool isLocalizable() const;
    int size() const;  // characters of a text column, bytes of an integer column
    // "integer", "text" or "stream": what must agree between two packages.
    const char* kind() const;
};

struct TableSchema {
    std::string name;
    std::vector<ColumnSchema> columns;  // in column order

    std::vector<std::size_t> keyColumns() const;
    // Index of the column `name`; -1 when the table has none.
    int indexOf(const std::string& column) const;
    // "CREATE TABLE `name` (...) PRIMARY KEY ..."
    std::string createSql() const;
    // Why `other` cannot take this table's rows as they are; empty when it can.
    std::string mismatch(const TableSchema& other) const;
};

// Every persistent table of `database` with its columns.
std::map<std::string, TableSchema> readSchemas(msidb::Database& database);

// Backquotes a table or column name for a query.
std::string quoted(const std::string& name);

}  // namespace mergemod
