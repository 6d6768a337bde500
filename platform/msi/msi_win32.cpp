// UTF-8 versions of the text-taking Windows Installer functions our code calls
// (msi.h redirects their ANSI names here). Text goes to and comes from the wide
// functions; counts that our callers give and get are in UTF-8 bytes, with the
// ANSI functions' rules: a count that leaves no room for the text and its NUL
// gives ERROR_MORE_DATA, the length needed and as much as fits.
#include "platform/msi/msi.h"
#include "platform/text/utf16.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace platform::msi::utf8 {
namespace {

using platform::text::fromWide;
using platform::text::toWide;

// A text argument as UTF-16; a null argument stays null. The Java VM's NUL (C0 80)
// would end the text at the wide function, which takes C strings: such text is
// refused rather than cut short.
class WideArgument {
public:
    explicit WideArgument(LPCSTR text) : m_present(text != nullptr) {
        if (!m_present) return;
        m_text = toWide(text);
        if (m_text.find(L'\0') != std::wstring::npos) throw std::invalid_argument("text with a NUL character");
    }
    LPCWSTR get() const { return m_present ? m_text.c_str() : nullptr; }

private:
    bool m_present;
    std::wstring m_text;
};

// Malformed UTF-8 is refused as a bad argument, as the stand-in refuses it;
// nothing reaches the database then.
template <class Call>
UINT guarded(Call&& call) noexcept {
    try {
        return call();
    } catch (const std::invalid_argument&) {
        return ERROR_INVALID_PARAMETER;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The whole text of a wide getter `fetch(buffer, &count)`, growing the buffer on
// `moreData`. Returns the last call's result; `text` holds the text only when
// that result is not a failure the caller must see.
template <class Fetch>
int fetchWide(Fetch&& fetch, std::wstring& text, int moreData) {
    DWORD capacity = 256;
    // Bounded: a value that keeps growing between two calls is not worth chasing forever.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::wstring buffer(capacity, L'\0');
        DWORD count = capacity;
        const int result = fetch(buffer.data(), &count);
        if (result == moreData) {
            capacity = count + 1;
            continue;
        }
        buffer.resize(count < capacity ? count : capacity - 1);
        text = std::move(buffer);
        return result;
    }
    return moreData;
}

// Hands `text` to an ANSI-style caller: `buffer` of `*count` bytes, `*count` set to
// the text's length in bytes.
int deliver(const std::string& text, LPSTR buffer, DWORD* count, int result, int moreData) {
    const DWORD length = static_cast<DWORD>(text.size());
    if (buffer == nullptr) {
        *count = length;
        return result;
    }
    if (*count <= length) {
        if (*count > 0) {
            std::memcpy(buffer, text.data(), *count - 1);
            buffer[*count - 1] = '\0';
        }
        *count = length;
        return moreData;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    *count = length;
    return result;
}

// A getter with the ANSI two-call protocol in UTF-8 bytes, on its wide twin. A
// failing call (`failure`) reports its code and touches nothing of the caller's.
template <class Fetch, class Failure>
int readText(Fetch&& fetch, Failure&& failure, LPSTR buffer, DWORD* count, int moreData) {
    std::wstring wide;
    const int result = fetchWide(fetch, wide, moreData);
    if (result == moreData || failure(result)) return result;
    return deliver(fromWide(wide), buffer, count, result, moreData);
}

bool failedCall(int result) { return result != static_cast<int>(ERROR_SUCCESS); }

// The persist argument is a mode (a small number, optionally with the patch-file
// flag) or the path of an output database.
constexpr std::uintptr_t kLargestMode = 0xFF;
constexpr std::uintptr_t kPatchFileFlagAnsi = 32;  // the flag counts characters of the text type
constexpr std::uintptr_t kPatchFileFlagWide = 16;

LPCWSTR wideMode(std::uintptr_t mode) {
    const std::uintptr_t flag = (mode & kPatchFileFlagAnsi) ? kPatchFileFlagWide : 0;
    return reinterpret_cast<LPCWSTR>((mode & ~kPatchFileFlagAnsi) | flag);
}

}  // namespace

UINT openDatabase(LPCSTR szDatabasePath, LPCSTR szPersist, MSIHANDLE* phDatabase) {
    return guarded([&] {
        const WideArgument path(szDatabasePath);
        const auto mode = reinterpret_cast<std::uintptr_t>(szPersist);
        if (mode <= kLargestMode) return MsiOpenDatabaseW(path.get(), wideMode(mode), phDatabase);
        const WideArgument output(szPersist);
        return MsiOpenDatabaseW(path.get(), output.get(), phDatabase);
    });
}

UINT databaseMerge(MSIHANDLE hDatabase, MSIHANDLE hDatabaseMerge, LPCSTR szTableName) {
    return guarded([&] {
        const WideArgument table(szTableName);
        return MsiDatabaseMergeW(hDatabase, hDatabaseMerge, table.get());
    });
}

UINT databaseOpenView(MSIHANDLE hDatabase, LPCSTR szQuery, MSIHANDLE* phView) {
    return guarded([&] {
        const WideArgument query(szQuery);
        return MsiDatabaseOpenViewW(hDatabase, query.get(), phView);
    });
}

MSIDBERROR viewGetError(MSIHANDLE hView, LPSTR szColumnNameBuffer, DWORD* pcchBuf) {
    if (pcchBuf == nullptr) return MsiViewGetErrorW(hView, nullptr, nullptr);
    try {
        const int result = readText(
            [&](LPWSTR buffer, DWORD* count) { return static_cast<int>(MsiViewGetErrorW(hView, buffer, count)); },
            [](int error) { return error < MSIDBERROR_NOERROR; }, szColumnNameBuffer, pcchBuf, MSIDBERROR_MOREDATA);
        return static_cast<MSIDBERROR>(result);
    } catch (const std::bad_alloc&) {
        return MSIDBERROR_FUNCTIONERROR;
    }
}

UINT recordGetString(MSIHANDLE hRecord, UINT iField, LPSTR szValueBuf, DWORD* pcchValueBuf) {
    if (pcchValueBuf == nullptr) return MsiRecordGetStringW(hRecord, iField, nullptr, nullptr);
    return guarded([&] {
        return static_cast<UINT>(readText(
            [&](LPWSTR buffer, DWORD* count) {
                return static_cast<int>(MsiRecordGetStringW(hRecord, iField, buffer, count));
            },
            failedCall, szValueBuf, pcchValueBuf, ERROR_MORE_DATA));
    });
}

UINT recordSetString(MSIHANDLE hRecord, UINT iField, LPCSTR szValue) {
    return guarded([&] {
        const WideArgument value(szValue);
        return MsiRecordSetStringW(hRecord, iField, value.get());
    });
}

UINT recordSetStream(MSIHANDLE hRecord, UINT iField, LPCSTR szFilePath) {
    return guarded([&] {
        const WideArgument path(szFilePath);
        return MsiRecordSetStreamW(hRecord, iField, path.get());
    });
}

UINT getSummaryInformation(MSIHANDLE hDatabase, LPCSTR szDatabasePath, UINT uiUpdateCount, MSIHANDLE* phSummaryInfo) {
    return guarded([&] {
        const WideArgument path(szDatabasePath);
        return MsiGetSummaryInformationW(hDatabase, path.get(), uiUpdateCount, phSummaryInfo);
    });
}

UINT summaryInfoSetProperty(MSIHANDLE hSummaryInfo, UINT uiProperty, UINT uiDataType, INT iValue, FILETIME* pftValue,
                            LPCSTR szValue) {
    return guarded([&] {
        const WideArgument value(szValue);
        return MsiSummaryInfoSetPropertyW(hSummaryInfo, uiProperty, uiDataType, iValue, pftValue, value.get());
    });
}

UINT getTargetPath(MSIHANDLE hInstall, LPCSTR szFolder, LPSTR szPathBuf, DWORD* pcchPathBuf) {
    return guarded([&] {
        const WideArgument folder(szFolder);
        if (pcchPathBuf == nullptr) return MsiGetTargetPathW(hInstall, folder.get(), nullptr, nullptr);
        return static_cast<UINT>(readText(
            [&](LPWSTR buffer, DWORD* count) {
                return static_cast<int>(MsiGetTargetPathW(hInstall, folder.get(), buffer, count));
            },
            failedCall, szPathBuf, pcchPathBuf, ERROR_MORE_DATA));
    });
}

}  // namespace platform::msi::utf8
