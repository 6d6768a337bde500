// Tables whose rows can be found by their key and listed.
#pragma once

#include "msidb/msi_exception.h"
#include "msidb/record.h"
#include "msidb/table.h"
#include "msidb/view.h"

#include <string>
#include <type_traits>
#include <vector>

namespace msidb {

// A table keyed by one column of type KeyT (std::string for text keys, int for
// integer keys). The key reaches the database as a query parameter, so any text,
// quotes and backquotes included, is looked up as it is.
template <class RowT, class KeyT>
class KeyedTable : public Table {
    static_assert(std::is_same_v<KeyT, std::string> || std::is_same_v<KeyT, int>, "keys are text or integers");

public:
    using Row = RowT;
    using Key = KeyT;

    KeyedTable(Database& database, std::string name, std::string keyColumn)
        : Table(database, std::move(name)), m_keyColumn(std::move(keyColumn)) {}

    // "SELECT * FROM `<name>` WHERE `<column>` = ?" with `key` as its parameter.
    Query findQuery(const Key& key) const {
        Query query{selectAll() + " WHERE `" + m_keyColumn + "` = ?", Record{}};
        query.parameters.create(1);
        if constexpr (std::is_same_v<Key, int>)
            query.parameters.setInteger(1, key);
        else
            query.parameters.setString(1, key);
        return query;
    }

    // The first row the view delivers for `key`; "Record not found" when none.
    virtual Row find(const Key& key) {
        View view(m_database, findQuery(key));
        const MSIHANDLE fetched = view.fetch();
        if (fetched == 0) throw MsiException("Record not found", 0);
        Row row(fetched);
        view.close();
        return row;
    }

    virtual std::vector<Row> all() {
        std::vector<Row> rows;
        View view(m_database, selectAll());
        while (const MSIHANDLE fetched = view.fetch()) rows.emplace_back(fetched);
        view.close();
        return rows;
    }

    void save(const Record& row) override { Table::save(row); }

private:
    std::string m_keyColumn;
};

template <class RowT>
using TextKeyedTable = KeyedTable<RowT, std::string>;

}  // namespace msidb
