#include "dispatcher/dispatcher_state.h"

namespace dispatcher {

DispatcherState& DispatcherState::instance() {
    static DispatcherState state;
    return state;
}

void DispatcherState::init(MSIHANDLE install, MSIHANDLE database) {
    auto wrapped = std::make_unique<msidb::Database>(database);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_install = install;
    // The table belongs to the database it reads: a table left on an earlier
    // database would use a handle its owner may have closed since.
    m_properties.reset();
    m_database = std::move(wrapped);
}

msidb::PropertyTable* DispatcherState::Access::properties() {
    if (!m_state.m_database) return nullptr;
    if (!m_state.m_properties) m_state.m_properties = std::make_unique<msidb::PropertyTable>(*m_state.m_database);
    return m_state.m_properties.get();
}

}  // namespace dispatcher
