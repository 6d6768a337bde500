#include "msidb/database.h"

#include "msidb/msi_exception.h"
#include "msidb/msi_handle.h"

namespace msidb {
namespace {

LPCSTR persistModeOf(OpenMode mode) {
    switch (mode) {
        case OpenMode::CreateDirect: return MSIDBOPEN_CREATEDIRECT;
        case OpenMode::Create: return MSIDBOPEN_CREATE;
        case OpenMode::Direct: return MSIDBOPEN_DIRECT;
        case OpenMode::ReadOnly: return MSIDBOPEN_READONLY;
        case OpenMode::Transact: return MSIDBOPEN_TRANSACT;
    }
    return MSIDBOPEN_READONLY;  // any other value opens read-only
}

}  // namespace

Database::Database(const std::string& path, OpenMode mode) : mode_(mode), ownsHandle_(true) {
    openResult_ = MsiOpenDatabaseA(path.c_str(), persistModeOf(mode), &handle_);
    if (openResult_ != ERROR_SUCCESS) throw MsiException("Cannot open msi", openResult_);
}

Database::Database(MSIHANDLE wrapped) : handle_(wrapped), mode_(OpenMode::Direct), ownsHandle_(false) {}

Database::~Database() {
    if (ownsHandle_ && openResult_ == ERROR_SUCCESS && !closed_ && handle_ != 0) {
        // Dropping an owned database keeps its changes; failures cannot be reported here.
        static_cast<void>(MsiDatabaseCommit(handle_));
        static_cast<void>(MsiCloseHandle(handle_));
    }
}

void Database::commit() {
    if (const UINT result = MsiDatabaseCommit(handle_); result != ERROR_SUCCESS)
        throw MsiException("MsiDatabaseCommit() failed", result);
}

void Database::close() {
    const UINT result = MsiCloseHandle(handle_);
    closed_ = true;
    if (result != ERROR_SUCCESS) throw MsiException("MsiDatabaseClose() failed", result);
}

void Database::merge(const std::string& path) {
    if (openResult_ != ERROR_SUCCESS) return;
    MsiHandle hDbMerge;
    if (const UINT result = MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_READONLY, hDbMerge.receive());
        result != ERROR_SUCCESS)
        throw MsiException("MsiOpenDatabase() for merge database failed", result);
    if (const UINT result = MsiDatabaseMergeA(handle_, hDbMerge.get(), nullptr); result != ERROR_SUCCESS)
        throw MsiException("MsiDatabaseMerge() failed", result);
}

}  // namespace msidb
