/*
 * Loads a library from a UTF-8 path converted to UTF-16 with LoadLibraryExW and finds symbols with
 * GetProcAddress. FreeLibrary runs on destruction or move assignment unless the handle was moved
 * out or kept loaded.
 */
#include "platform/dynlib/dynamic_library.h"

#include "platform/text/utf16.h"
#include "platform/win32/system_message.h"

#include <stdexcept>
#include <windows.h>

namespace platform {

namespace {

// Uses the system's message for an error code, or "error " followed by the code's number when
// there is none.
std::string systemText(DWORD error) {
    std::string message = win32::systemMessage(error);
    return message.empty() ? "error " + std::to_string(error) : message;
}

HMODULE toModule(void* handle) { return static_cast<HMODULE>(handle); }

}  // namespace

std::optional<DynamicLibrary> DynamicLibrary::load(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no library path given";
        return std::nullopt;
    }
    HMODULE module = nullptr;
    // A path the UTF-16 conversion rejects with invalid_argument becomes a failed load carrying
    // that exception's text.
    try {
        // The library's own folder is searched for its dependencies, as a VM library needs.
        module = ::LoadLibraryExW(text::toWide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    } catch (const std::invalid_argument& bad) {
        if (error) *error = bad.what();
        return std::nullopt;
    }
    if (!module) {
        // GetLastError is read straight after the failed call, before anything else can overwrite
        // it.
        if (error) *error = systemText(::GetLastError());
        return std::nullopt;
    }
    return DynamicLibrary(module);
}

DynamicLibrary::~DynamicLibrary() {
    // A failing FreeLibrary leaves the library loaded; nothing else can be done about it.
    if (m_handle) static_cast<void>(::FreeLibrary(toModule(m_handle)));
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        // Frees the current module before taking over the other's, and empties the other so it
        // frees nothing; self-assignment changes nothing.
        if (m_handle) static_cast<void>(::FreeLibrary(toModule(m_handle)));
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

void* DynamicLibrary::symbol(const char* name) const {
    return m_handle ? reinterpret_cast<void*>(::GetProcAddress(toModule(m_handle), name)) : nullptr;
}

}  // namespace platform
