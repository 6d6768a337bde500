#include "msidb/table.h"

#include "msidb/msi_exception.h"
#include "msidb/view.h"

namespace msidb {

Table::Table(Database& database, std::string name) : m_database(database), m_name(std::move(name)) {}

std::string Table::selectAll() const { return "SELECT * FROM `" + m_name + "`"; }

void Table::save(const Record& row) {
    // A copied row carries no record; saving it would write nothing, so say so.
    if (row.handle() == 0) throw MsiException("Cannot save a row without a record", ERROR_INVALID_HANDLE);
    View view(m_database, selectAll());
    view.modify(row.handle(), MSIMODIFY_ASSIGN);
    view.close();
}

}  // namespace msidb
