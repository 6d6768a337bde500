/*
 * Decodes the column type bits that _Columns stores, builds CREATE TABLE statements from them,
 * compares two tables' shapes and reads every table's columns from a database. readSchemas turns
 * each _Columns row into a ColumnSchema, groups the rows by table and orders them by column
 * Number. createSql and mismatch then work only through ColumnSchema's bit tests, so those tests
 * decide both the SQL written and the shapes that count as compatible.
 */
#include "mergemod/table_schema.h"

#include "msidb/database.h"
#include "msidb/record.h"
#include "msidb/view.h"

#include <algorithm>

namespace mergemod {

namespace {

// The column type bits of the database engine's _Columns table.
constexpr int kSizeMask = 0x00FF;
constexpr int kLocalizable = 0x0200;
constexpr int kNotStream = 0x0400;  // set on text and integer columns, clear on streams
constexpr int kText = 0x0800;
constexpr int kNullable = 0x1000;
constexpr int kKey = 0x2000;

}  // namespace

// Integer means the text bit is clear; stream means the text bit is set and the not-stream bit
// clear. For example, type 0x2C48 has key, text and not-stream set and size 0x48, so it is a text
// key column of 72 characters that is not nullable.
bool ColumnSchema::isInteger() const { return (type & kText) == 0; }
bool ColumnSchema::isStream() const { return (type & kText) != 0 && (type & kNotStream) == 0; }
bool ColumnSchema::isKey() const { return (type & kKey) != 0; }
bool ColumnSchema::isNullable() const { return (type & kNullable) != 0; }
bool ColumnSchema::isLocalizable() const { return (type & kLocalizable) != 0; }
// The low byte only, so 0 to 255.
int ColumnSchema::size() const { return type & kSizeMask; }
// Integer is tested first, so a column is always exactly one of the three kinds.
const char* ColumnSchema::kind() const { return isInteger() ? "integer" : isStream() ? "stream" : "text"; }

// Indices come back in column order, which is the order the primary key is declared in.
std::vector<std::size_t> TableSchema::keyColumns() const {
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].isKey()) keys.push_back(i);
    }
    return keys;
}

// The first column whose name matches exactly wins; the comparison is case-sensitive.
int TableSchema::indexOf(const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == column) return static_cast<int>(i);
    }
    return -1;
}

std::string quoted(const std::string& name) { return "`" + name + "`"; }

std::string TableSchema::createSql() const {
    std::string sql = "CREATE TABLE " + quoted(name) + " (";
    std::string keys;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSchema& c = columns[i];
        if (i) sql += ", ";
        sql += quoted(c.name) + " ";
        if (c.isInteger()) {
            // An integer of up to 2 bytes becomes SHORT and any larger one LONG, so size 4 gives
            // LONG.
            sql += c.size() <= 2 ? "SHORT" : "LONG";
        } else if (c.isStream()) {
            sql += "OBJECT";
        } else {
            sql += "CHAR(" + std::to_string(c.size()) + ")";
        }
        if (!c.isNullable()) sql += " NOT NULL";
        if (c.isLocalizable()) sql += " LOCALIZABLE";
        // Key columns are gathered in column order while the loop runs, so the PRIMARY KEY list
        // follows the column list.
        if (c.isKey()) keys += (keys.empty() ? "" : ", ") + quoted(c.name);
    }
    return sql + " PRIMARY KEY " + keys + ")";
}

// Column counts are compared first, then each position for name, key flag and kind; size,
// nullability and localizability are not compared. Only the first difference found is reported.
std::string TableSchema::mismatch(const TableSchema& other) const {
    if (columns.size() != other.columns.size()) {
        return "table '" + name + "' has " + std::to_string(columns.size()) + " columns in the module and " +
               std::to_string(other.columns.size()) + " in the package";
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSchema& a = columns[i];
        const ColumnSchema& b = other.columns[i];
        // kind() returns a C string, so one side is wrapped in std::string to compare the text
        // rather than the pointers.
        if (a.name != b.name || a.isKey() != b.isKey() || std::string(a.kind()) != b.kind()) {
            return "column " + std::to_string(i + 1) + " of table '" + name + "' is " + a.kind() + " '" + a.name + "'" +
                   (a.isKey() ? " (key)" : "") + " in the module but " + b.kind() + " '" + b.name + "'" +
                   (b.isKey() ? " (key)" : "") + " in the package";
        }
    }
    return {};
}

std::map<std::string, TableSchema> readSchemas(msidb::Database& database) {
    struct Entry {
        int number;
        ColumnSchema column;
    };
    std::map<std::string, std::vector<Entry>> entries;
    {
        // The view lives in its own scope, so it is closed before the schemas are built.
        msidb::View view(database, "SELECT `Table`, `Number`, `Name`, `Type` FROM `_Columns`");
        msidb::Record row;
        while (view.fetch(row)) {
            const int type = row.getInteger(4);
            // The map keyed by table name groups each table's columns, and readSchemas returns the
            // tables in name order.
            entries[row.getString(1)].push_back({row.getInteger(2), ColumnSchema{row.getString(3), type}});
        }
        view.close();
    }
    std::map<std::string, TableSchema> schemas;
    for (auto& [table, list] : entries) {
        // The rows arrive in no order the query fixes, so each table's columns are sorted by
        // Number; std::sort is not stable, so two equal Numbers end in either order.
        std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
        TableSchema schema{table, {}};
        for (auto& e : list) schema.columns.push_back(std::move(e.column));
        schemas.emplace(table, std::move(schema));
    }
    return schemas;
}

}  // namespace mergemod
