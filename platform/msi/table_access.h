// Row-level access to one table through libmsi SQL: schema, primary-key index,
// insert and delete by key. Used by insert-or-replace and by merging.
#pragma once

#include "platform/msi/objects.h"

#include <string>

namespace msi_standin {

// The table's schema, loaded once per database generation. nullptr when the
// table does not exist; `result` then holds the reason.
TableState* tableState(DatabaseObject& database, const std::string& table, UINT& result);

// The primary key of `row` (a record laid out like the table) as one string.
std::string encodeKey(const TableSchema& schema, LibmsiRecord* row);

// The key index of the table, built by one scan on first use.
UINT ensureKeyIndex(DatabaseObject& database, TableState& state);

UINT insertRow(DatabaseObject& database, TableState& state, LibmsiRecord* row);
UINT deleteRowByKey(DatabaseObject& database, TableState& state, LibmsiRecord* row);

// The database's code page, read from libmsi once.
int databaseCodepage(DatabaseObject& database);
UINT setDatabaseCodepage(DatabaseObject& database, int codepage);

// Backquotes a name for SQL.
std::string quoteName(const std::string& name);

}  // namespace msi_standin
