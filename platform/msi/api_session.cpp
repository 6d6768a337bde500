// Installer sessions: the host's set-up and what custom actions ask of them.
#include "platform/msi/handle_table.h"
#include "platform/msi/session.h"

#include <cstring>
#include <string>

using namespace msi_standin;

namespace {

std::shared_ptr<SessionObject> sessionOf(MSIHANDLE handle) {
    return HandleTable::instance().get<SessionObject>(handle);
}

// Windows Installer's text protocol: the length (without terminator) always
// goes back in *size; the text fits when the buffer holds it with its
// terminator, otherwise the buffer gets what fits and ERROR_MORE_DATA. A null
// buffer only asks for the length.
UINT copyOut(const std::string& text, LPSTR buffer, DWORD* size) {
    if (!size) return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD capacity = *size;
    *size = static_cast<DWORD>(text.size());
    if (!buffer) return ERROR_SUCCESS;
    if (capacity > text.size()) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return ERROR_SUCCESS;
    }
    if (capacity > 0) {
        std::memcpy(buffer, text.data(), capacity - 1);
        buffer[capacity - 1] = '\0';
    }
    return ERROR_MORE_DATA;
}

}  // namespace

extern "C" UINT QuenloSessionOpen(MSIHANDLE hDatabase, MSIHANDLE* phInstall) {
    ApiLock lock;
    if (!phInstall) return ERROR_INVALID_PARAMETER;
    *phInstall = 0;
    auto database = HandleTable::instance().get<DatabaseObject>(hDatabase);
    if (!database) return ERROR_INVALID_HANDLE;
    auto session = std::make_shared<SessionObject>();
    session->database = std::move(database);
    *phInstall = HandleTable::instance().add(session);
    return ERROR_SUCCESS;
}

extern "C" UINT QuenloSessionSetFolderPath(MSIHANDLE hInstall, LPCSTR szFolder, LPCSTR szPath) {
    ApiLock lock;
    const auto session = sessionOf(hInstall);
    if (!session) return ERROR_INVALID_HANDLE;
    if (!szFolder || !*szFolder || !szPath) return ERROR_INVALID_PARAMETER;
    session->folders[szFolder] = szPath;
    return ERROR_SUCCESS;
}

extern "C" MSIHANDLE MsiGetActiveDatabase(MSIHANDLE hInstall) {
    ApiLock lock;
    const auto session = sessionOf(hInstall);
    if (!session) return 0;
    // A handle of its own on the session's database: closing it leaves the session's open.
    return HandleTable::instance().add(session->database);
}

extern "C" UINT MsiGetTargetPathA(MSIHANDLE hInstall, LPCSTR szFolder, LPSTR szPathBuf, DWORD* pcchPathBuf) {
    ApiLock lock;
    const auto session = sessionOf(hInstall);
    if (!session) return ERROR_INVALID_HANDLE;
    if (!szFolder) return ERROR_INVALID_PARAMETER;
    const auto it = session->folders.find(szFolder);
    if (it == session->folders.end()) return ERROR_DIRECTORY;
    return copyOut(it->second, szPathBuf, pcchPathBuf);
}

extern "C" UINT MsiGetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPSTR szValueBuf, DWORD* pcchValueBuf) {
    ApiLock lock;
    const auto session = sessionOf(hInstall);
    if (!session) return ERROR_INVALID_HANDLE;
    if (!szName) return ERROR_INVALID_PARAMETER;
    // A property that is not set reads as the empty text.
    const auto it = session->properties.find(szName);
    return copyOut(it == session->properties.end() ? std::string() : it->second, szValueBuf, pcchValueBuf);
}

extern "C" UINT MsiSetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPCSTR szValue) {
    ApiLock lock;
    const auto session = sessionOf(hInstall);
    if (!session) return ERROR_INVALID_HANDLE;
    if (!szName || !*szName) return ERROR_FUNCTION_FAILED;
    // Setting the empty text (or none) removes the property, as Windows Installer does.
    if (!szValue || !*szValue) {
        session->properties.erase(szName);
    } else {
        session->properties[szName] = szValue;
    }
    return ERROR_SUCCESS;
}
