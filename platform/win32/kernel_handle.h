#pragma once
// The owner of one Windows kernel handle (thread, process, semaphore, event, file),
// for the Windows implementations of the platform facilities only.

#include <windows.h>

#include <utility>

namespace platform::win32 {

class KernelHandle {
public:
    KernelHandle() = default;
    explicit KernelHandle(HANDLE handle) : m_handle(handle) {}
    ~KernelHandle() { reset(); }
    KernelHandle(KernelHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    KernelHandle& operator=(KernelHandle&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void reset() {
        // Closing fails only for a handle that is not ours to close; there is nothing to do about it here.
        if (m_handle) static_cast<void>(CloseHandle(m_handle));
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace platform::win32
