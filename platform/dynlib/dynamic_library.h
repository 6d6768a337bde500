// Loading a shared library and looking up its exported symbols.
#pragma once

#include <optional>
#include <string>

namespace platform {

class DynamicLibrary {
public:
    // Loads the library at `path` with all its symbols resolved; nullopt when
    // that fails, with the loader's reason in `error` when given.
    static std::optional<DynamicLibrary> load(const std::string& path, std::string* error = nullptr);

    // Unloads, unless released.
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The exported symbol's address, or nullptr.
    void* symbol(const char* name) const;
    template <class Function>
    Function function(const char* name) const {
        return reinterpret_cast<Function>(symbol(name));
    }

    // Leaves the library loaded for the rest of the process: for code that
    // must outlive this owner (a Java VM runs on in the process).
    void keepLoaded() noexcept { m_handle = nullptr; }

private:
    explicit DynamicLibrary(void* handle) : m_handle(handle) {}
    void* m_handle;
};

}  // namespace platform
