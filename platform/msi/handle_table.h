// The live handles of the process. Every API call holds the table's lock for
// its whole duration: libmsi itself is not thread-safe.
#pragma once

#include "platform/msi/objects.h"

#include <mutex>
#include <unordered_map>

namespace msi_standin {

class HandleTable {
public:
    static HandleTable& instance();

    std::recursive_mutex& mutex() { return m_mutex; }

    MSIHANDLE add(HandleObject object);
    bool remove(MSIHANDLE handle);
    // Closes every live handle; how many there were.
    std::size_t removeAll();

    template <class T>
    std::shared_ptr<T> get(MSIHANDLE handle) {
        const auto it = m_objects.find(handle);
        if (it == m_objects.end()) return nullptr;
        const auto* object = std::get_if<std::shared_ptr<T>>(&it->second);
        return object ? *object : nullptr;
    }

private:
    HandleTable() = default;
    std::recursive_mutex m_mutex;
    std::unordered_map<MSIHANDLE, HandleObject> m_objects;
    MSIHANDLE m_next = 1;
};

// Held by every API entry point.
class ApiLock {
public:
    ApiLock();

private:
    std::lock_guard<std::recursive_mutex> m_guard;
};

}  // namespace msi_standin
