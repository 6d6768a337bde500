// The file system on Windows. Paths arrive as UTF-8 and go to the wide
// functions as UTF-16; text that is not UTF-8 is refused with EINVAL.
#include "platform/files/file_system.h"

#include "platform/text/utf16.h"
#include "platform/win32/error_numbers.h"
#include "platform/win32/kernel_handle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <windows.h>

namespace platform::files {
namespace {

using text::toWide;

// Must run immediately after the failing call, before anything else can change the thread's last
// error.
int lastErrno() noexcept { return win32::errnoFromWin32(::GetLastError()); }

// A file handle that is closed with its owner; empty when the open failed.
win32::KernelHandle owned(HANDLE file) { return win32::KernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file); }

// Sharing every mode keeps these opens from failing because another handle holds the file, and
// keeps them from blocking other opens.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the entry itself for its attributes only; folders need backup semantics.
HANDLE openForInformation(const std::wstring& path, DWORD extraFlags) {
    // Asks for no read or write access. `extraFlags` carries FILE_FLAG_OPEN_REPARSE_POINT for
    // lookUpLink.
    return ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | extraFlags,
                         nullptr);
}

// Only these two codes mean absence; others, such as access denied, are returned in Entry.error.
bool isAbsence(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Pipes, consoles and other non-disk handles are Other, as is a handle whose information query
// fails. The size joins two 32-bit halves: high 1 and low 16 give 4294967312.
Entry entryOfHandle(HANDLE handle) {
    Entry entry;
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &information)) {
        entry.kind = EntryKind::Other;
        return entry;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry.kind = EntryKind::Directory;
    } else {
        entry.kind = EntryKind::Regular;
        entry.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    }
    return entry;
}

// A failed open gives Missing, with an error unless the entry is absent. A path that cannot be
// converted gives Missing with EINVAL.
Entry lookUpWith(const std::string& path, DWORD extraFlags) noexcept {
    Entry entry;
    try {
        const win32::KernelHandle handle = owned(openForInformation(toWide(path), extraFlags));
        if (!handle) {
            const DWORD error = ::GetLastError();
            if (!isAbsence(error)) entry.error = win32::errnoFromWin32(error);
            return entry;
        }
        return entryOfHandle(handle.get());
    } catch (const std::exception&) {
        entry.error = EINVAL;
        return entry;
    }
}

// Recurses depth first. Read-only attributes are cleared first because DeleteFileW refuses
// read-only files, and each removal failure is ignored.
void removeTreeWide(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Skipping these keeps the recursion from descending into the folder itself or its
            // parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = folder + L"\\" + name;
            const DWORD attributes = found.dwFileAttributes;
            if (attributes & FILE_ATTRIBUTE_READONLY)
                static_cast<void>(::SetFileAttributesW(child.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY));
            // A link or junction is removed as an entry, never followed.
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                removeTreeWide(child);
            } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A directory reparse point is removed as an entry, and its target stays.
                static_cast<void>(::RemoveDirectoryW(child.c_str()));
            } else {
                static_cast<void>(::DeleteFileW(child.c_str()));
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    // One entry that will not go is left for the caller to see.
    static_cast<void>(::RemoveDirectoryW(folder.c_str()));
}

}  // namespace

Entry lookUp(const std::string& path) noexcept { return lookUpWith(path, 0); }

// Any reparse point, not only a symbolic link, is reported as Other without being opened.
Entry lookUpLink(const std::string& path) noexcept {
    Entry entry;
    try {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &data)) {
            const DWORD error = ::GetLastError();
            if (!isAbsence(error)) entry.error = win32::errnoFromWin32(error);
            return entry;
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            entry.kind = EntryKind::Other;
            return entry;
        }
    } catch (const std::exception&) {
        entry.error = EINVAL;
        return entry;
    }
    // The entry was not a reparse point when checked, so this flag matters only if it changed in
    // between.
    return lookUpWith(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

int checkReadable(const std::string& path) noexcept {
    try {
        // The open asks for read access, so it checks read permission. A folder opened without
        // backup semantics fails here and reports lastErrno.
        const win32::KernelHandle handle = owned(::CreateFileW(toWide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) return lastErrno();
        // A readable handle that is not a regular disk file, such as a pipe, yields EINVAL.
        return entryOfHandle(handle.get()).kind == EntryKind::Regular ? 0 : EINVAL;
    } catch (const std::exception&) {
        return EINVAL;
    }
}

bool sameEntry(const std::string& first, const std::string& second) noexcept {
    try {
        const win32::KernelHandle a = owned(openForInformation(toWide(first), 0));
        const win32::KernelHandle b = owned(openForInformation(toWide(second), 0));
        BY_HANDLE_FILE_INFORMATION infoA{};
        BY_HANDLE_FILE_INFORMATION infoB{};
        if (!a || !b || !::GetFileInformationByHandle(a.get(), &infoA) ||
            !::GetFileInformationByHandle(b.get(), &infoB))
            return first == second;
        // The volume serial number and the 64-bit file index together identify one entry.
        return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
               infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
    } catch (const std::exception&) {
        return first == second;
    }
}

int createNewFile(const std::string& path) noexcept {
    try {
        const win32::KernelHandle handle = owned(
            ::CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        return handle ? 0 : lastErrno();
    } catch (const std::exception&) {
        return EINVAL;
    }
}

int createDirectory(const std::string& path) noexcept {
    try {
        return ::CreateDirectoryW(toWide(path).c_str(), nullptr) ? 0 : lastErrno();
    } catch (const std::exception&) {
        return EINVAL;
    }
}

int removeFile(const std::string& path) noexcept {
    try {
        return ::DeleteFileW(toWide(path).c_str()) ? 0 : lastErrno();
    } catch (const std::exception&) {
        return EINVAL;
    }
}

void removeTree(const std::string& path) noexcept {
    if (path.empty()) return;
    try {
        std::wstring folder = toWide(path);
        while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
        removeTreeWide(folder);
    } catch (const std::exception&) {
        // Not a path this system can name: there is nothing of it to remove.
    }
}

int replace(const std::string& from, const std::string& to) noexcept {
    try {
        // MOVEFILE_REPLACE_EXISTING overwrites an existing `to`. Without MOVEFILE_COPY_ALLOWED, a
        // move across volumes fails.
        return ::MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : lastErrno();
    } catch (const std::exception&) {
        return EINVAL;
    }
}

std::string makePrivateDirectory(const std::string& parent, const std::string& prefix, int& error) noexcept {
    try {
        // 36 characters. sizeof also counts the terminating NUL, so the last index picked is
        // sizeof minus 2, which is 35.
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device seed;
        // The seed mixes the random device with the process id and tick count.
        std::mt19937 random(seed() ^ ::GetCurrentProcessId() ^ ::GetTickCount());
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
        std::string base = parent;
        if (!base.empty() && base.back() != kPathSeparator && base.back() != '/') base += kPathSeparator;
        base += prefix;
        // Tries up to 100 names of 6 characters drawn from 36, out of 2176782336 possible. Only a
        // name collision leads to another attempt.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = base;
            for (int i = 0; i < 6; ++i) candidate += kLetters[pick(random)];
            // The folder inherits the parent's protection: below the user's
            // temporary folder that is private to the user.
            if (::CreateDirectoryW(toWide(candidate).c_str(), nullptr)) {
                error = 0;
                return candidate;
            }
            // Any other failure, such as a missing parent or a refused create, stops at once with
            // its errno.
            if (::GetLastError() != ERROR_ALREADY_EXISTS) {
                error = lastErrno();
                return {};
            }
        }
        // All 100 candidates were taken.
        error = EEXIST;
        return {};
    } catch (const std::invalid_argument&) {
        // toWide throws invalid_argument for text that is not UTF-8; any other exception is
        // treated as memory exhaustion.
        error = EINVAL;
        return {};
    } catch (...) {
        error = ENOMEM;
        return {};
    }
}

// MAX_PATH less its terminating zero. Counted in bytes, so a path of
// characters beyond ASCII is held to less than the system's own limit.
std::size_t maxPathLength() noexcept { return MAX_PATH - 1; }

// A fixed 255, whatever `folder` is.
std::size_t maxNameLength(const std::string&) noexcept { return 255; }

std::string describeError(int error) {
    char buffer[256] = {};
    // If strerror_s fails, the number itself is returned as text, for example "error 5".
    if (::strerror_s(buffer, sizeof buffer, error) != 0) return "error " + std::to_string(error);
    return buffer;
}

AppendFile::~AppendFile() { close(); }

int AppendFile::open(const std::string& path) noexcept {
    close();
    m_failed = false;
    try {
        // _O_BINARY stops newline translation, and _O_NOINHERIT keeps child processes from
        // inheriting the descriptor. _S_IREAD with _S_IWRITE keeps a new file writable.
        m_descriptor =
            ::_wopen(toWide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
    } catch (const std::exception&) {
        return EINVAL;
    }
    return m_descriptor >= 0 ? 0 : errno;
}

bool AppendFile::write(const char* data, std::size_t size) noexcept {
    if (m_descriptor < 0 || m_failed) return false;
    while (size > 0) {
        // _write takes an unsigned count and returns an int, so each chunk is held to 2^30 bytes
        // (1073741824).
        const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
        const int written = ::_write(m_descriptor, data, chunk);
        // There is no retry here. A zero or negative result marks the file failed, and later
        // writes are dropped.
        if (written <= 0) {
            m_failed = true;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void AppendFile::close() noexcept {
    // Resetting the descriptor after closing makes a second close do nothing.
    if (m_descriptor >= 0) ::_close(m_descriptor);
    m_descriptor = -1;
}

}  // namespace platform::files
