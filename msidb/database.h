// One open Windows Installer database.
#pragma once

#include "platform/msi/msi.h"

#include <cstdint>
#include <string>

namespace msidb {

// How a package file is opened. The values are the builder's own; each maps
// to a Windows Installer persist mode (see database.cpp).
enum class OpenMode : int {
    CreateDirect = 0,
    Create = 1,
    Direct = 2,
    ReadOnly = 3,
    Transact = 4,
};

class Database {
public:
    // Opens `path`; raises "Cannot open msi" with the result code on failure.
    Database(const std::string& path, OpenMode mode);
    // Wraps a handle owned elsewhere (an installer session's database):
    // never committed, never closed.
    explicit Database(MSIHANDLE wrapped);

    // An owned database that was not closed is committed, then closed; both
    // results are ignored, as nothing can be reported from here.
    virtual ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    MSIHANDLE handle() const { return m_handle; }
    OpenMode mode() const { return m_mode; }
    bool isOpen() const { return m_handle != 0 && !m_closed; }

    void commit();
    // Closes without committing.
    void close();
    // Merges every table of the package at `path` into this database.
    void merge(const std::string& path);

private:
    MSIHANDLE m_handle = 0;
    OpenMode m_mode;
    std::uint32_t m_openResult = 0;
    bool m_ownsHandle;
    bool m_closed = false;
};

}  // namespace msidb
