/*
 * Opens, reads, writes, seeks, closes and removes files on Windows, and reports each failure as a
 * portable error number through the `err` out-parameter. `open` has `planOpen` turn the caller's
 * flags and permissions into an `OpenPlan`, converts the UTF-8 path to UTF-16 and passes the plan
 * to `CreateFileW` as access, sharing, disposition and attribute bits. The resulting `HANDLE` is
 * returned as an opaque `Handle`, and every other call casts it back with `toHandle`. `tempName`
 * reserves a unique name under `tempDirectory()` and then frees it for the caller to create.
 */
#include "platform/fileio/system_file_io.h"

#include "platform/fileio/open_plan.h"
#include "platform/tempdir/temp_folder.h"
#include "platform/text/utf16.h"

#include <cstdlib>
#include <stdexcept>
#include <windows.h>

namespace platform::fileio {
namespace {

// Several Windows codes collapse into one portable number. For example, a sharing or lock
// violation reports AccessDenied, and any code not listed here becomes Invalid.
int openError(DWORD e) {
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_DRIVE:
            return error_number::NotFound;
        case ERROR_TOO_MANY_OPEN_FILES:
            return error_number::TooManyFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return error_number::AccessDenied;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return error_number::Exists;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return error_number::DiskFull;
        default:
            return error_number::Invalid;
    }
}

// Disk-full is the only write failure told apart; every other code reports BadHandle.
int writeError(DWORD e) {
    return (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) ? error_number::DiskFull : error_number::BadHandle;
}

HANDLE toHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// OpenExisting breaks out of the switch to the shared return, so a value outside the enum also
// opens only an existing file.
DWORD disposition(Disposition d) {
    switch (d) {
        case Disposition::CreateNew:
            return CREATE_NEW;
        case Disposition::CreateAlways:
            return CREATE_ALWAYS;
        case Disposition::OpenAlways:
            return OPEN_ALWAYS;
        case Disposition::TruncateExisting:
            return TRUNCATE_EXISTING;
        case Disposition::OpenExisting:
            break;
    }
    return OPEN_EXISTING;
}

}  // namespace

SystemFileIo::SystemFileIo(std::string tempDirectory) : m_tempDirectory(std::move(tempDirectory)) {}

SystemFileIo::~SystemFileIo() = default;

Handle SystemFileIo::open(const std::string& path, std::uint32_t flags, std::uint32_t permissions, int& err) {
    OpenPlan plan;
    // `planOpen` sets `err` itself, and a rejected flag combination returns before any system
    // call.
    if (!planOpen(flags, permissions, plan, err)) return InvalidHandle;
    std::wstring widePath;
    try {
        widePath = text::toWide(path);
    } catch (const std::invalid_argument&) {
        // A path that cannot be converted to UTF-16 is reported as NotFound, not as a separate
        // error.
        err = error_number::NotFound;
        return InvalidHandle;
    }
    DWORD access = 0;
    switch (plan.access) {
        case Access::Read:
            access = GENERIC_READ;
            break;
        case Access::Write:
            access = GENERIC_WRITE;
            break;
        case Access::ReadWrite:
            access = GENERIC_READ | GENERIC_WRITE;
            break;
    }
    if (plan.deleteOnClose) access |= DELETE;
    // FILE_SHARE_DELETE is never granted, so while this handle is open no other open can delete or
    // rename the file.
    const DWORD share = (plan.shareRead ? FILE_SHARE_READ : 0) | (plan.shareWrite ? FILE_SHARE_WRITE : 0);
    // Without the Write permission bit the file gets the read-only attribute. Attributes take
    // effect when CreateFileW creates the file.
    DWORD attributes = (permissions & permission::Write) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    if (plan.temporaryAttribute) attributes |= FILE_ATTRIBUTE_TEMPORARY;
    if (plan.randomAccess) attributes |= FILE_FLAG_RANDOM_ACCESS;
    if (plan.sequentialScan) attributes |= FILE_FLAG_SEQUENTIAL_SCAN;
    if (plan.deleteOnClose) attributes |= FILE_FLAG_DELETE_ON_CLOSE;
    const HANDLE file =
        ::CreateFileW(widePath.c_str(), access, share, nullptr, disposition(plan.disposition), attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        err = openError(::GetLastError());
        return InvalidHandle;
    }
    // Append moves the pointer to the end once, at open. A return of INVALID_SET_FILE_POINTER can
    // also be a valid low half of a large offset, so GetLastError decides whether it failed.
    if (plan.append && ::SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR) {
        // The handle is closed here so that a failed open does not keep the file open.
        err = error_number::Invalid;
        ::CloseHandle(file);  // the open is reported as failed already
        return InvalidHandle;
    }
    return reinterpret_cast<Handle>(file);
}

// Loops until `count` bytes arrive or ReadFile returns zero bytes at end of file, so a short count
// means the end was reached. For example, asking for 100 with 40 left returns 40; a further read
// returns 0.
std::int64_t SystemFileIo::read(Handle handle, void* buffer, std::uint32_t count, int& err) {
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!::ReadFile(toHandle(handle), out + done, count - done, &n, nullptr)) {
            err = error_number::BadHandle;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

std::int64_t SystemFileIo::write(Handle handle, const void* buffer, std::uint32_t count, int& err) {
    const auto* in = static_cast<const char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        DWORD n = 0;
        // A call that succeeds but writes nothing is treated as a failure; otherwise the loop
        // could spin forever.
        if (!::WriteFile(toHandle(handle), in + done, count - done, &n, nullptr) || n == 0) {
            err = writeError(::GetLastError());
            return -1;
        }
        done += n;
    }
    return done;
}

// Origins 0, 1 and 2 mean begin, current and end. Any other origin is Invalid and leaves the
// handle untouched. On success the new absolute position is returned.
std::int64_t SystemFileIo::seek(Handle handle, std::int64_t distance, int origin, int& err) {
    DWORD method;
    switch (origin) {
        case 0:
            method = FILE_BEGIN;
            break;
        case 1:
            method = FILE_CURRENT;
            break;
        case 2:
            method = FILE_END;
            break;
        default:
            err = error_number::Invalid;
            return -1;
    }
    LARGE_INTEGER move{};
    move.QuadPart = distance;
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(toHandle(handle), move, &position, method)) {
        // Only an invalid handle reports BadHandle; a position before the start and every other
        // error report Invalid.
        err = ::GetLastError() == ERROR_INVALID_HANDLE ? error_number::BadHandle : error_number::Invalid;
        return -1;
    }
    return position.QuadPart;
}

int SystemFileIo::close(Handle handle, int& err) {
    // Delete-on-close files go with their handle: the system removes them.
    if (!::CloseHandle(toHandle(handle))) {
        err = error_number::BadHandle;
        return -1;
    }
    return 0;
}

int SystemFileIo::remove(const std::string& path, int& err) {
    try {
        if (::DeleteFileW(text::toWide(path).c_str())) return 0;
        const DWORD e = ::GetLastError();
        // Any failure other than a missing file or path is reported as AccessDenied, whatever its
        // cause.
        err = (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? error_number::NotFound
                                                                       : error_number::AccessDenied;
    } catch (const std::invalid_argument&) {
        err = error_number::NotFound;
    }
    return -1;
}

std::string SystemFileIo::tempDirectory() const {
    // An empty directory given to the constructor means the system's temporary path is looked up
    // on each call.
    return m_tempDirectory.empty() ? platform::tempPath() : m_tempDirectory;
}

bool SystemFileIo::tempName(std::string& name, int& err) {
    std::wstring folder;
    try {
        folder = text::toWide(tempDirectory());
    } catch (const std::invalid_argument&) {
        err = error_number::NotFound;
        return false;
    }
    wchar_t buffer[MAX_PATH] = {};
    // The system reserves the name by creating the file; the caller creates it itself.
    if (::GetTempFileNameW(folder.c_str(), L"vrm", 0, buffer) == 0) {
        err = openError(::GetLastError());
        return false;
    }
    // The reserved file is deleted so that the caller's own exclusive create can succeed; a name
    // whose file cannot be deleted is not handed out.
    if (!::DeleteFileW(buffer)) {
        err = error_number::AccessDenied;
        return false;
    }
    name = text::fromWide(buffer);
    return true;
}

// Memory from `alloc` must be returned through `free`, since both use the C heap.
void* SystemFileIo::alloc(std::size_t size) { return std::malloc(size); }

void SystemFileIo::free(void* memory) { std::free(memory); }

}  // namespace platform::fileio
