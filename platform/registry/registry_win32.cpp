// The registry on Windows: the system's own, read through the wide functions.
#include "platform/registry/registry.h"

#include "platform/text/utf16.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>
#include <windows.h>

namespace platform::registry {

// An open key, closed with its last owner.
class KeyNode {
public:
    // Owns one opened handle and closes it on destruction; copying is deleted so it is closed
    // once, and every copy of a Key shares one node, and so one handle, through shared_ptr.
    explicit KeyNode(HKEY key) : m_key(key) {}
    ~KeyNode() { ::RegCloseKey(m_key); }
    KeyNode(const KeyNode&) = delete;
    KeyNode& operator=(const KeyNode&) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key;
};

namespace {

// Hive::CurrentConfig, and any value outside the enumerators, falls through to
// HKEY_CURRENT_CONFIG.
HKEY rootOf(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case Hive::CurrentUser:
            return HKEY_CURRENT_USER;
        case Hive::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case Hive::Users:
            return HKEY_USERS;
        case Hive::CurrentConfig:
            break;
    }
    return HKEY_CURRENT_CONFIG;
}

// A path that toWide rejects with invalid_argument reports the key as absent instead of throwing;
// each success opens a new KEY_READ handle owned by the returned Key.
std::optional<Key> openBelow(HKEY parent, std::string_view path) {
    std::wstring widePath;
    try {
        widePath = text::toWide(path);
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // no key can have a name that is not text
    }
    HKEY key = nullptr;
    if (::RegOpenKeyExW(parent, widePath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    return Key(std::make_shared<const KeyNode>(key));
}

// The value's type and bytes; false when it is missing.
bool readValue(HKEY key, std::string_view name, DWORD& type, std::vector<BYTE>& data) {
    std::wstring wideName;
    try {
        wideName = text::toWide(name);
    } catch (const std::invalid_argument&) {
        return false;
    }
    // The size is learned two ways: with no buffer a successful call only reports it, and with a
    // short buffer the call fails with ERROR_MORE_DATA. Either way the buffer grows to `size` and
    // the query repeats until it succeeds or fails otherwise; a zero-byte value succeeds at once
    // with `data` empty.
    for (;;) {
        DWORD size = static_cast<DWORD>(data.size());
        const LONG result = ::RegQueryValueExW(key, wideName.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && data.empty() && size > 0)) {
            data.resize(size);  // the value may grow between the calls: ask again
            continue;
        }
        if (result != ERROR_SUCCESS) return false;
        data.resize(size);
        return true;
    }
}

// Compares per UTF-16 unit after towlower; names equal apart from case have no fixed order between
// them, since std::sort is not stable.
bool lessIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(x) < std::towlower(y);
    });
}

// Names are sorted as UTF-16 and only then converted to UTF-8.
std::vector<std::string> sortedNames(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const auto& name : names) result.push_back(text::fromWide(name));
    return result;
}

}  // namespace

std::optional<Key> Key::open(Hive hive, std::string_view path) { return openBelow(rootOf(hive), path); }

std::optional<Key> Key::openSubKey(std::string_view path) const { return openBelow(m_node->get(), path); }

std::optional<std::string> Key::queryString(std::string_view valueName) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!readValue(m_node->get(), valueName, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // An odd trailing byte is dropped by the division by sizeof(wchar_t).
    std::wstring value(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    // Stored strings usually carry their terminating zero, sometimes more than one.
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return text::fromWide(value);
}

std::optional<std::uint32_t> Key::queryDword(std::string_view valueName) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    // Data of any size other than four bytes is rejected, so the copy below fills `value` exactly.
    if (!readValue(m_node->get(), valueName, type, data) || type != REG_DWORD || data.size() != sizeof(DWORD))
        return std::nullopt;
    DWORD value = 0;
    std::copy(data.begin(), data.end(), reinterpret_cast<BYTE*>(&value));
    return value;
}

std::vector<std::string> Key::subKeyNames() const {
    std::vector<std::wstring> names;
    // RegEnumKeyExW takes the buffer size in `length`, terminator included, and gives back the
    // name's length without it, so `length` is reset on each pass.
    wchar_t name[256] = {};  // key names are at most 255 characters
    // Enumeration ends at the first index that does not succeed, normally when no subkeys remain.
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (::RegEnumKeyExW(m_node->get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return sortedNames(std::move(names));
}

std::vector<std::string> Key::valueNames() const {
    std::vector<std::wstring> names;
    std::vector<wchar_t> name(16384);  // value names are at most 16,383 characters
    for (DWORD index = 0;; ++index) {
        // Each call overwrites `length` with the name's length, so the full capacity is given
        // again on every pass.
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumValueW(m_node->get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name.data(), length);
    }
    return sortedNames(std::move(names));
}

}  // namespace platform::registry
