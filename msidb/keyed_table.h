// Tables whose rows can be found by their key and listed.
#pragma once

#include "msidb/msi_exception.h"
#include "msidb/table.h"
#include "msidb/view.h"

#include <string>
#include <vector>

namespace msidb {

// Key columns hold text: " WHERE <column> = '<key>'", the key inserted verbatim.
template <class RowT>
class TextKeyedTable : public Table {
public:
    using Row = RowT;

    TextKeyedTable(Database& database, std::string name, std::string keyColumn)
        : Table(database, std::move(name)), keyColumn_(std::move(keyColumn)) {}

    std::string findQuery(const std::string& key) const {
        return selectAll() + " WHERE " + keyColumn_ + " = '" + key + "'";
    }

    // The first row the view delivers for `key`; "Record not found" when none.
    virtual Row find(const std::string& key) {
        View view(database_, findQuery(key));
        const MSIHANDLE fetched = view.fetch();
        if (fetched == 0) throw MsiException("Record not found", 0);
        Row row(fetched);
        view.close();
        return row;
    }

    virtual std::vector<Row> all() {
        std::vector<Row> rows;
        View view(database_, selectAll());
        while (const MSIHANDLE fetched = view.fetch()) rows.emplace_back(fetched);
        view.close();
        return rows;
    }

    void save(const Record& row) override { Table::save(row); }

private:
    std::string keyColumn_;
};

}  // namespace msidb
