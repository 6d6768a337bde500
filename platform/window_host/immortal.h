#pragma once
// Storage for the window host's process-wide state that is never destroyed: a
// signal or console handler may still use it on its own thread while the process ends.

#include <new>

namespace platform::window_host {

template <typename T>
class Immortal {
public:
    Immortal() { ::new (static_cast<void*>(m_storage)) T(); }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;
    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace platform::window_host
