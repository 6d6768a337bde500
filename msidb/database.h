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

    MSIHANDLE handle() const { return handle_; }
    OpenMode mode() const { return mode_; }
    bool isOpen() const { return handle_ != 0 && !closed_; }

    void commit();
    // Closes without committing.
    void close();
    // Merges every table of the package at `path` into this database.
    void merge(const std::string& path);

private:
    MSIHANDLE handle_ = 0;
    OpenMode mode_;
    std::uint32_t openResult_ = 0;
    bool ownsHandle_;
    bool closed_ = false;
};

}  // namespace msidb
