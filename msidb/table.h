// A table of a package: its name, its queries, insert-or-replace of rows.
#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

class Database;

class Table {
public:
    // `database` must outlive the table object.
    Table(Database& database, std::string name);
    virtual ~Table() = default;

    const std::string& name() const { return m_name; }

    // "SELECT * FROM `<name>`"
    std::string selectAll() const;

    // Writes `row` with insert-or-replace: its primary key decides whether an
    // existing row is replaced or a new one added.
    virtual void save(const Record& row);

protected:
    Database& m_database;
    std::string m_name;
};

}  // namespace msidb
