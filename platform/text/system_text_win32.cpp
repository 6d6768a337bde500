#include "platform/text/system_text.h"

#include "platform/text/utf16.h"

#include <stdexcept>
#include <vector>
#include <windows.h>

namespace platform::text {

namespace {

// The ANSI text of `wide`, and whether every character had its own byte form.
std::string toAnsi(const std::wstring& wide, bool& lossless) {
    lossless = true;
    if (wide.empty()) return {};
    BOOL usedDefault = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, &usedDefault);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                              size, nullptr, &usedDefault);
    // UTF-8 as the code page takes no default character and no flag for it.
    lossless = size > 0 && !usedDefault;
    return narrow;
}

std::wstring shortForm(const std::wstring& path) {
    const DWORD needed = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0) return path;  // not an existing path: kept as it is
    std::vector<wchar_t> buffer(needed);
    const DWORD length = ::GetShortPathNameW(path.c_str(), buffer.data(), needed);
    return (length == 0 || length >= needed) ? path : std::wstring(buffer.data(), length);
}

}  // namespace

std::string toSystemNarrow(std::string_view option) {
    std::wstring wide;
    try {
        wide = toWide(option);
    } catch (const std::invalid_argument&) {
        return std::string(option);  // not UTF-8: the bytes are all there is to give
    }
    bool lossless = false;
    std::string narrow = toAnsi(wide, lossless);
    if (lossless || wide.empty()) return narrow;

    const std::size_t equals = wide.find(L'=');
    std::wstring shortened = equals == std::wstring::npos ? std::wstring() : wide.substr(0, equals + 1);
    const std::wstring value = equals == std::wstring::npos ? wide : wide.substr(equals + 1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = value.find(L';', start);
        shortened += shortForm(value.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        shortened += L';';
        start = end + 1;
    }
    return toAnsi(shortened, lossless);
}

}  // namespace platform::text
