/*
 * Helpers for comparing database rows through a TableSchema. encodeKey() builds an unambiguous
 * text key from the primary-key columns, and displayKey() renders those columns for messages.
 * sameRow() compares every column, including stream bytes. TableRows loads a whole table into
 * memory and indexes its rows by encoded key.
 */
#include "mergemod/table_rows.h"

#include "msidb/database.h"
#include "msidb/view.h"

#include <array>

namespace mergemod {

namespace {

// Reads a whole stream field; reading starts where the previous read of the field ended,
// which for a freshly fetched record is the beginning.
std::string streamBytes(const msidb::Record& row, unsigned field) {
    std::string bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        row.readStream(field, buffer.data(), size);
        // A read that returns zero bytes marks the end of the stream.
        if (size == 0) break;
        bytes.append(buffer.data(), size);
    }
    return bytes;
}

}  // namespace

// Integers and nulls end with ";", and texts carry a length prefix. For example, key columns "ab"
// and 5 give "s2:abi5;", and the prefix keeps "a","bc" apart from "ab","c".
std::string encodeKey(const TableSchema& schema, const msidb::Record& row) {
    std::string key;
    for (const std::size_t index : schema.keyColumns()) {
        const auto field = static_cast<unsigned>(index + 1);
        if (row.isNull(field)) {
            key += "n;";
        } else if (schema.columns[index].isInteger()) {
            key += "i" + std::to_string(row.getInteger(field)) + ";";
        } else {
            const std::string text = row.getString(field);
            key += "s" + std::to_string(text.size()) + ":" + text;
        }
    }
    return key;
}

// Key values joined by ", "; unlike encodeKey(), different keys may look alike here.
std::string displayKey(const TableSchema& schema, const msidb::Record& row) {
    std::string key;
    for (const std::size_t index : schema.keyColumns()) {
        const auto field = static_cast<unsigned>(index + 1);
        if (!key.empty()) key += ", ";
        key += row.isNull(field) ? std::string("(null)") : row.getString(field);
    }
    return key;
}

// Compares the two rows column by column, as the given schema describes them.
bool sameRow(const TableSchema& schema, const msidb::Record& a, const msidb::Record& b) {
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        const auto field = static_cast<unsigned>(i + 1);
        const ColumnSchema& column = schema.columns[i];
        if (column.isStream()) {
            // An absent stream and an empty one hold the same bytes.
            if (streamBytes(a, field) != streamBytes(b, field)) return false;
            continue;
        }
        const bool nullA = a.isNull(field);
        if (nullA != b.isNull(field)) return false;
        if (nullA) continue;
        // Integer columns compare as numbers, and all others compare as text.
        if (column.isInteger() ? a.getInteger(field) != b.getInteger(field) : a.getString(field) != b.getString(field))
            return false;
    }
    return true;
}

TableRows::TableRows(msidb::Database& database, const TableSchema& schema) {
    msidb::View view(database, "SELECT * FROM " + quoted(schema.name));
    while (const MSIHANDLE fetched = view.fetch()) add(schema, msidb::Record(fetched));
    view.close();
}

// The pointer refers into m_rows, so a later add() that grows the vector may leave it dangling.
msidb::Record* TableRows::find(const std::string& key) {
    const auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_rows[it->second];
}

void TableRows::add(const TableSchema& schema, msidb::Record row) {
    // emplace keeps the first index for a repeated key, so find() returns the first such row,
    // while every row is still kept in m_rows.
    m_index.emplace(encodeKey(schema, row), m_rows.size());
    m_rows.push_back(std::move(row));
}

}  // namespace mergemod
