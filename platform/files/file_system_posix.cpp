/*
 * Implements the file-system interface with POSIX calls and returns each failure as its errno
 * value. Lookups go through stat or lstat and share `entryOf` to classify the result. `removeTree`
 * walks the folder with nftw, calling `removeEntry` for each entry, deepest first. `AppendFile`
 * keeps one descriptor and a sticky failure flag, so a log stops after its first failed write
 * until it is opened again.
 */
#include "platform/files/file_system.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::files {
namespace {

// Reads errno, so it must be called right after stat or lstat. ENOENT and ENOTDIR count as absence
// (Missing with error 0); any other errno is kept in `error`.
Entry entryOf(int result, const struct stat& info) {
    Entry entry;
    if (result != 0) {
        if (errno != ENOENT && errno != ENOTDIR) entry.error = errno;
        return entry;
    }
    if (S_ISREG(info.st_mode)) {
        entry.kind = EntryKind::Regular;
        entry.size = static_cast<std::uint64_t>(info.st_size);
    } else if (S_ISDIR(info.st_mode)) {
        entry.kind = EntryKind::Directory;
    } else {
        entry.kind = EntryKind::Other;
    }
    return entry;
}

// FTW_DP marks a folder whose contents were already visited, and it is removed with rmdir.
// Everything else, links included, is unlinked. Returning 0 keeps the walk going past failures.
int removeEntry(const char* path, const struct stat*, int kind, struct FTW*) {
    // Everything below goes; one entry that will not is left for the caller to see.
    const int result = kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
    static_cast<void>(result);
    return 0;
}

}  // namespace

Entry lookUp(const std::string& path) noexcept {
    struct stat info {};
    return entryOf(::stat(path.c_str(), &info), info);
}

Entry lookUpLink(const std::string& path) noexcept {
    struct stat info {};
    return entryOf(::lstat(path.c_str(), &info), info);
}

int checkReadable(const std::string& path) noexcept {
    // O_NONBLOCK: a file that turned into a FIFO since it was looked up must not block here.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return errno;
    struct stat info {};
    // A file that opens but is not regular, such as a folder, FIFO or device, yields EINVAL.
    const int result = ::fstat(descriptor, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EINVAL);
    ::close(descriptor);
    return result;
}

bool sameEntry(const std::string& first, const std::string& second) noexcept {
    struct stat a {};
    struct stat b {};
    // If either path cannot be stat'ed, the paths are compared as text.
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return first == second;
    // Device and inode together identify one entry, so two different paths to one file compare
    // equal.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int createNewFile(const std::string& path) noexcept {
    // O_EXCL fails with EEXIST for anything already present. Mode 0666 is narrowed by the umask.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) return errno;
    ::close(descriptor);
    return 0;
}

int createDirectory(const std::string& path) noexcept { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int removeFile(const std::string& path) noexcept { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

void removeTree(const std::string& path) noexcept {
    if (path.empty()) return;
    // FTW_PHYS: links are removed as entries, never followed; FTW_DEPTH: contents before their folder.
    static_cast<void>(::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT));
}

int replace(const std::string& from, const std::string& to) noexcept {
    // rename replaces `to` in one step and fails with EXDEV when the two paths lie on different
    // file systems.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string makePrivateDirectory(const std::string& parent, const std::string& prefix, int& error) noexcept {
    try {
        std::string pattern = parent;
        // A separator is added only to a non-empty parent that lacks one; an empty parent gives a
        // name relative to the current folder.
        if (!pattern.empty() && pattern.back() != kPathSeparator) pattern += kPathSeparator;
        pattern += prefix + "XXXXXX";
        // mkdtemp rewrites the six X characters in place, so it needs a writable copy ending in
        // NUL.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            error = errno;
            return {};
        }
        error = 0;
        return std::string(buffer.data());
    } catch (...) {
        // The only exceptions here come from allocating the strings, so they report ENOMEM.
        error = ENOMEM;
        return {};
    }
}

// PATH_MAX counts the terminating zero, hence the minus one.
std::size_t maxPathLength() noexcept { return PATH_MAX - 1; }

std::size_t maxNameLength(const std::string& folder) noexcept {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 when there is no limit or the query fails, and NAME_MAX is used then.
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

std::string describeError(int error) {
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which need not be in the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

AppendFile::~AppendFile() { close(); }

int AppendFile::open(const std::string& path) noexcept {
    close();
    m_failed = false;
    // O_TRUNC empties an existing log, and O_APPEND puts every write at the current end.
    m_descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    return m_descriptor >= 0 ? 0 : errno;
}

bool AppendFile::write(const char* data, std::size_t size) noexcept {
    if (m_descriptor < 0 || m_failed) return false;
    while (size > 0) {
        const ssize_t written = ::write(m_descriptor, data, size);
        // A write interrupted by a signal is retried. A zero-byte write, or any other error, marks
        // the file failed for good.
        if (written < 0 && errno == EINTR) continue;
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
    // The close result is ignored. The descriptor is reset, so closing twice does nothing.
    if (m_descriptor >= 0) ::close(m_descriptor);
    m_descriptor = -1;
}

}  // namespace platform::files
