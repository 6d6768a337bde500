/*
 * Wraps one Windows Installer database handle: it opens a package in a chosen persist mode,
 * commits, closes and merges another package into it. A handle it opened is committed and closed
 * by the destructor unless close() already ran; a wrapped handle is never committed or closed
 * here.
 */
#include "msidb/database.h"

#include "msidb/msi_exception.h"
#include "msidb/msi_handle.h"

namespace msidb {
namespace {

LPCSTR persistModeOf(OpenMode mode) {
    switch (mode) {
        case OpenMode::CreateDirect:
            return MSIDBOPEN_CREATEDIRECT;
        case OpenMode::Create:
            return MSIDBOPEN_CREATE;
        case OpenMode::Direct:
            return MSIDBOPEN_DIRECT;
        case OpenMode::ReadOnly:
            return MSIDBOPEN_READONLY;
        case OpenMode::Transact:
            return MSIDBOPEN_TRANSACT;
    }
    return MSIDBOPEN_READONLY;  // any other value opens read-only
}

}  // namespace

Database::Database(const std::string& path, OpenMode mode) : m_mode(mode), m_ownsHandle(true) {
    // The result is kept so that the destructor and merge can tell whether the handle was ever
    // opened.
    m_openResult = MsiOpenDatabaseA(path.c_str(), persistModeOf(mode), &m_handle);
    if (m_openResult != ERROR_SUCCESS) throw MsiException("Cannot open msi", m_openResult);
}

Database::Database(MSIHANDLE wrapped) : m_handle(wrapped), m_mode(OpenMode::Direct), m_ownsHandle(false) {}

Database::~Database() {
    // All four conditions must hold, so a wrapped handle, a failed open, an explicit close and a
    // zero handle are each left alone.
    if (m_ownsHandle && m_openResult == ERROR_SUCCESS && !m_closed && m_handle != 0) {
        // Dropping an owned database keeps its changes; failures cannot be reported here.
        static_cast<void>(MsiDatabaseCommit(m_handle));
        static_cast<void>(MsiCloseHandle(m_handle));
    }
}

void Database::commit() {
    if (const UINT result = MsiDatabaseCommit(m_handle); result != ERROR_SUCCESS)
        throw MsiException("MsiDatabaseCommit() failed", result);
}

void Database::close() {
    const UINT result = MsiCloseHandle(m_handle);
    // m_closed is set before a failure is raised, so the destructor never closes the handle a
    // second time.
    m_closed = true;
    if (result != ERROR_SUCCESS) throw MsiException("MsiDatabaseClose() failed", result);
}

void Database::merge(const std::string& path) {
    // m_openResult starts at 0, which equals ERROR_SUCCESS, so a wrapped database merges as well.
    if (m_openResult != ERROR_SUCCESS) return;
    // MsiHandle closes the merge database on every exit, including the throws below.
    MsiHandle hDbMerge;
    if (const UINT result = MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_READONLY, hDbMerge.receive());
        result != ERROR_SUCCESS)
        throw MsiException("MsiOpenDatabase() for merge database failed", result);
    // With no error table name, merge conflicts are not written to a table.
    if (const UINT result = MsiDatabaseMergeA(m_handle, hDbMerge.get(), nullptr); result != ERROR_SUCCESS)
        throw MsiException("MsiDatabaseMerge() failed", result);
}

}  // namespace msidb
