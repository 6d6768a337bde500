// Reading the tables the host needs from the working copy of the package.
#pragma once

#include "msidb/database.h"

#include <string>
#include <vector>

namespace installer_host {

// One row as texts (integer columns in decimal, null columns empty).
using Row = std::vector<std::string>;

// The integer text of a column; raises InstallError naming `what` when it is none.
int toInteger(const std::string& text, const std::string& what);

bool hasTable(msidb::Database& database, const std::string& table);

// The rows of `query` on `table`; none when the package has no such table.
// Every other failure raises InstallError naming the table.
std::vector<Row> readRows(msidb::Database& database, const std::string& table, const std::string& query,
                          unsigned columns);

// Writes the stream of `table`'s row whose key column `keyColumn` is `key`
// (field `field` of `query`'s result) to `path`; false when there is no such row.
bool extractStream(msidb::Database& database, const std::string& query, const std::string& key, unsigned field,
                   const std::string& path);

}  // namespace installer_host
