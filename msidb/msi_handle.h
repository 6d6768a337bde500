// Owner of one Windows Installer handle: closes it exactly once.
#pragma once

#include "platform/msi/msi.h"

namespace msidb {

class MsiHandle {
public:
    MsiHandle() = default;
    explicit MsiHandle(MSIHANDLE handle) : handle_(handle) {}
    ~MsiHandle() { close(); }

    MsiHandle(const MsiHandle&) = delete;
    MsiHandle& operator=(const MsiHandle&) = delete;
    MsiHandle(MsiHandle&& other) noexcept : handle_(other.release()) {}
    MsiHandle& operator=(MsiHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    MSIHANDLE get() const { return handle_; }

    void reset(MSIHANDLE handle = 0) {
        close();
        handle_ = handle;
    }

    // Closes the current handle and hands out the field, to be filled by a
    // Windows Installer call that delivers a new handle.
    MSIHANDLE* receive() {
        close();
        return &handle_;
    }

    MSIHANDLE release() {
        const MSIHANDLE handle = handle_;
        handle_ = 0;
        return handle;
    }

private:
    void close() {
        // A close failure leaves nothing to recover: the handle is gone either way.
        if (handle_ != 0) static_cast<void>(MsiCloseHandle(handle_));
        handle_ = 0;
    }

    MSIHANDLE handle_ = 0;
};

}  // namespace msidb
