// What the Java dispatcher hands to this copy of the library through `init`:
// the installer handle and the package database, kept for the natives.
#pragma once

#include "msidb/database.h"
#include "msidb/tables.h"
#include "platform/msi/msi.h"

#include <memory>
#include <mutex>

namespace dispatcher {

class DispatcherState {
public:
    static DispatcherState& instance();

    // Replaces the handles of an earlier init; the Property table follows the new database.
    void init(MSIHANDLE install, MSIHANDLE database);

    // A natives' view of the state, holding the lock while it lives.
    class Access {
    public:
        explicit Access(DispatcherState& state) : m_state(state), m_lock(state.m_mutex) {}
        MSIHANDLE install() const { return m_state.m_install; }
        msidb::Database* database() const { return m_state.m_database.get(); }
        // The package's Property table; nullptr without a database.
        msidb::PropertyTable* properties();

    private:
        DispatcherState& m_state;
        std::lock_guard<std::recursive_mutex> m_lock;
    };

private:
    DispatcherState() = default;

    std::recursive_mutex m_mutex;
    MSIHANDLE m_install = 0;
    std::unique_ptr<msidb::Database> m_database;  // wraps the handle: never commits or closes it
    std::unique_ptr<msidb::PropertyTable> m_properties;
};

}  // namespace dispatcher
