#include "platform/msi/handle_table.h"

#include "platform/msi/glib_quiet.h"

namespace msi_standin {

HandleTable& HandleTable::instance() {
    static HandleTable table;
    return table;
}

MSIHANDLE HandleTable::add(HandleObject object) {
    // Handles are never reused while alive; 0 means "no handle".
    while (next_ == 0 || objects_.count(next_) != 0) ++next_;
    const MSIHANDLE handle = next_++;
    objects_.emplace(handle, std::move(object));
    return handle;
}

bool HandleTable::remove(MSIHANDLE handle) { return objects_.erase(handle) != 0; }

std::size_t HandleTable::removeAll() {
    // Moved out first: releasing an object may release others it keeps alive.
    std::unordered_map<MSIHANDLE, HandleObject> closing;
    closing.swap(objects_);
    return closing.size();
}

ApiLock::ApiLock() : guard_(HandleTable::instance().mutex()) { quietGlibWarnings(); }

}  // namespace msi_standin
