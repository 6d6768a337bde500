// Owner of one Windows Installer handle: closes it exactly once.
#pragma once

#include "platform/msi/msi.h"

namespace msidb {

class MsiHandle {
public:
    MsiHandle() = default;
    explicit MsiHandle(MSIHANDLE handle) : m_handle(handle) {}
    ~MsiHandle() { close(); }

    MsiHandle(const MsiHandle&) = delete;
    MsiHandle& operator=(const MsiHandle&) = delete;
    MsiHandle(MsiHandle&& other) noexcept : m_handle(other.release()) {}
    MsiHandle& operator=(MsiHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    MSIHANDLE get() const { return m_handle; }

    void reset(MSIHANDLE handle = 0) {
        close();
        m_handle = handle;
    }

    // Closes the current handle and hands out the field, to be filled by a
    // Windows Installer call that delivers a new handle.
    MSIHANDLE* receive() {
        close();
        return &m_handle;
    }

    MSIHANDLE release() {
        const MSIHANDLE handle = m_handle;
        m_handle = 0;
        return handle;
    }

private:
    void close() {
        // A close failure leaves nothing to recover: the handle is gone either way.
        if (m_handle != 0) static_cast<void>(MsiCloseHandle(m_handle));
        m_handle = 0;
    }

    MSIHANDLE m_handle = 0;
};

}  // namespace msidb
