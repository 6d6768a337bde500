#include "platform/msi/handle_table.h"

#include "platform/msi/glib_quiet.h"

namespace msi_standin {

HandleTable& HandleTable::instance() {
    static HandleTable table;
    return table;
}

MSIHANDLE HandleTable::add(HandleObject object) {
    // Handles are never reused while alive; 0 means "no handle".
    while (m_next == 0 || m_objects.count(m_next) != 0) ++m_next;
    const MSIHANDLE handle = m_next++;
    m_objects.emplace(handle, std::move(object));
    return handle;
}

bool HandleTable::remove(MSIHANDLE handle) { return m_objects.erase(handle) != 0; }

std::size_t HandleTable::removeAll() {
    // Moved out first: releasing an object may release others it keeps alive.
    std::unordered_map<MSIHANDLE, HandleObject> closing;
    closing.swap(m_objects);
    return closing.size();
}

ApiLock::ApiLock() : m_guard(HandleTable::instance().mutex()) { quietGlibWarnings(); }

}  // namespace msi_standin
