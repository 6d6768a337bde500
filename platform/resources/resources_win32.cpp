#include "platform/resources/resources.h"

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "platform/text/utf16.h"

namespace platform::resources {

namespace {

constexpr DWORD kLongestPath = 32768;  // with the "\\?\" prefix, in UTF-16 units

struct ModuleRelease {
    void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using ModuleOwner = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;

std::optional<std::string> resourceBytes(HMODULE module, const char* type, int id) {
    std::wstring typeName;
    try {
        typeName = text::toWide(type);
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // no resource type has such a name
    }
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), typeName.c_str());
    if (!found) return std::nullopt;
    const DWORD size = ::SizeofResource(module, found);
    const HGLOBAL loaded = ::LoadResource(module, found);
    // Resource memory belongs to the module: it is neither unlocked nor freed.
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) return size == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
    return std::string(static_cast<const char*>(bytes), size);
}

}  // namespace

std::string ownProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return text::fromWide(path);
        }
        // Cut to fit the buffer: try a larger one.
        if (path.size() >= kLongestPath) return {};
        path.resize(path.size() * 2);
    }
}

std::optional<std::string> readResource(const std::string& programFile, const char* type, int id) {
    std::wstring path;
    try {
        path = text::toWide(programFile);
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // no file has such a name
    }
    // Mapped as data only: nothing of the file runs, and it need not suit this process.
    const ModuleOwner module(
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return std::nullopt;
    return resourceBytes(module.get(), type, id);
}

std::optional<std::string> readOwnResource(const char* type, int id) {
    return resourceBytes(::GetModuleHandleW(nullptr), type, id);
}

std::optional<std::string> loadOwnString(int id) {
    // With no buffer, LoadStringW hands out the text in place (not terminated) and its length.
    const wchar_t* text = nullptr;
    const int length =
        ::LoadStringW(::GetModuleHandleW(nullptr), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return std::nullopt;
    return text::fromWide(std::wstring_view(text, static_cast<std::size_t>(length)));
}

}  // namespace platform::resources
