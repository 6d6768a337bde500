/*
 * Owns a dlopen handle: load opens the library with every symbol bound at once, and symbol looks
 * names up with dlsym. The destructor or a move assignment closes the handle unless it was moved
 * out or kept loaded.
 */
#include "platform/dynlib/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

std::optional<DynamicLibrary> DynamicLibrary::load(const std::string& path, std::string* error) {
    // An empty path never reaches dlopen; RTLD_LOCAL keeps the library's symbols from resolving
    // later loads.
    void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            // dlerror can return null, hence the fallback text.
            const char* reason = path.empty() ? "no library path given" : dlerror();
            *error = reason ? reason : "unknown loader failure";
        }
        return std::nullopt;
    }
    return DynamicLibrary(handle);
}

DynamicLibrary::~DynamicLibrary() {
    // A failing dlclose leaves the library loaded; nothing else can be done about it.
    if (m_handle) static_cast<void>(dlclose(m_handle));
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        if (m_handle) static_cast<void>(dlclose(m_handle));
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

void* DynamicLibrary::symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

}  // namespace platform
