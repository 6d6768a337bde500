#include "msidb/record_set.h"

#include "msidb/msi_exception.h"

#include <exception>

namespace msidb {

RecordSet::RecordSet(Database& database, const std::string& query)
    : m_database(database),
      m_view(std::make_unique<View>(database, query)),
      m_exceptionsAtCreation(std::uncaught_exceptions()) {}

RecordSet::~RecordSet() noexcept(false) {
    m_current = Record();
    // The view's own destructor may not raise through unique_ptr; close it here,
    // where a failure is reported unless another exception is propagating.
    auto view = std::move(m_view);
    if (std::uncaught_exceptions() <= m_exceptionsAtCreation) {
        view->close();
    } else {
        try {
            view->close();
        } catch (const MsiException&) {
            // dropped on purpose: another exception is already propagating
        }
    }
}

bool RecordSet::next() {
    if (m_view->fetch(m_current)) return true;
    m_current = Record();
    return false;
}

void RecordSet::requireRow() const {
    if (m_current.handle() == 0) throw MsiException("RecordSet is empty or not initialzed", 0);
}

std::string RecordSet::getString(unsigned field) const {
    requireRow();
    return m_current.getString(field);
}

int RecordSet::getInteger(unsigned field) const {
    requireRow();
    return m_current.getInteger(field);
}

}  // namespace msidb
