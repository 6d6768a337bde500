/*
 * Implements FileIo on POSIX descriptors. open turns flags into an OpenPlan via planOpen and then
 * into open(2) flags, and the handle it returns is the descriptor itself. read and write loop
 * until the count is done, and every failure is mapped to the C runtime's error numbers. Files
 * opened with the Temporary flag are remembered by descriptor under a lock and unlinked when close
 * is called on that handle. tempName reserves a name with mkstemp and removes the placeholder,
 * leaving the caller to create the file.
 */
#include "platform/fileio/system_file_io.h"

#include "platform/fileio/open_plan.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform::fileio {
namespace {

// Maps an errno from open or mkstemp to the numbers in error_number; anything unlisted becomes
// Invalid.
int openError(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return error_number::NotFound;
        case EMFILE:
        case ENFILE:
            return error_number::TooManyFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EISDIR:
        case EBUSY:
            return error_number::AccessDenied;
        case EEXIST:
            return error_number::Exists;
        case ENOSPC:
        case EDQUOT:
            return error_number::DiskFull;
        default:
            return error_number::Invalid;
    }
}

// Any unlink failure other than a missing path counts as access denied.
int removeError(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return error_number::NotFound;
        default:
            return error_number::AccessDenied;
    }
}

// Values outside int range become -1, so the system call fails with a bad-descriptor error instead
// of acting on a truncated number.
int toFd(Handle handle) { return (handle < 0 || handle > 0x7fffffff) ? -1 : static_cast<int>(handle); }

}  // namespace

SystemFileIo::SystemFileIo(std::string tempDirectory) : m_tempDirectory(std::move(tempDirectory)) {}

SystemFileIo::~SystemFileIo() = default;

Handle SystemFileIo::open(const std::string& path, std::uint32_t flags, std::uint32_t permissions, int& err) {
    OpenPlan plan;
    if (!planOpen(flags, permissions, plan, err)) return InvalidHandle;

    // O_CLOEXEC keeps the descriptor out of child processes started later.
    int oflags = O_CLOEXEC;
    switch (plan.access) {
        case Access::Read:
            oflags |= O_RDONLY;
            break;
        case Access::Write:
            oflags |= O_WRONLY;
            break;
        case Access::ReadWrite:
            oflags |= O_RDWR;
            break;
    }
    switch (plan.disposition) {
        case Disposition::CreateNew:
            oflags |= O_CREAT | O_EXCL;
            break;
        case Disposition::CreateAlways:
            oflags |= O_CREAT | O_TRUNC;
            break;
        case Disposition::OpenAlways:
            oflags |= O_CREAT;
            break;
        case Disposition::TruncateExisting:
            oflags |= O_TRUNC;
            break;
        case Disposition::OpenExisting:
            break;
    }
    if (plan.disposition == Disposition::TruncateExisting && plan.access == Access::Read) {
        // Truncating needs write access; the OS would otherwise leave the mode to chance.
        err = error_number::AccessDenied;
        return InvalidHandle;
    }
    // POSIX has no share modes: the sharing in `plan` is advisory here. A file created
    // without write permission is made read-only, as the C runtime does.
    const mode_t mode = (permissions & permission::Write) ? 0666 : 0444;
    int fd;
    // Retries an open interrupted by a signal.
    do {
        fd = ::open(path.c_str(), oflags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        err = openError(errno);
        return InvalidHandle;
    }
    if (plan.randomAccess || plan.sequentialScan) {
        // Only a hint: a refusal changes nothing about the file's contents.
        (void)::posix_fadvise(fd, 0, 0, plan.randomAccess ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    }
    // Append only moves to the end once after opening; it is not O_APPEND, so a later seek decides
    // where writes go.
    if (plan.append && ::lseek(fd, 0, SEEK_END) < 0) {
        err = error_number::Invalid;
        (void)::close(fd);  // the open is reported as failed already
        return InvalidHandle;
    }
    // Keyed by descriptor, which close looks up to find the path to unlink.
    if (plan.deleteOnClose) {
        std::lock_guard guard(m_lock);
        m_deleteOnClose[fd] = path;
    }
    return fd;
}

std::int64_t SystemFileIo::read(Handle handle, void* buffer, std::uint32_t count, int& err) {
    const int fd = toFd(handle);
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    // Keeps reading after short reads: asking for 100 bytes with 40 left returns 40, and a later
    // call returns 0. Every error except EINTR is reported as a bad handle.
    while (done < count) {
        const ssize_t n = ::read(fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = error_number::BadHandle;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

// Writes until all bytes are out, since one write(2) may take fewer. A full disk, an exceeded
// quota or a too-large file is reported as DiskFull, and any other error as a bad handle.
std::int64_t SystemFileIo::write(Handle handle, const void* buffer, std::uint32_t count, int& err) {
    const int fd = toFd(handle);
    const auto* in = static_cast<const char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) ? error_number::DiskFull
                                                                         : error_number::BadHandle;
            return -1;
        }
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::int64_t SystemFileIo::seek(Handle handle, std::int64_t distance, int origin, int& err) {
    int whence;
    // Origin numbers follow the FileIo contract; any other value fails without touching the file.
    switch (origin) {
        case 0:
            whence = SEEK_SET;
            break;
        case 1:
            whence = SEEK_CUR;
            break;
        case 2:
            whence = SEEK_END;
            break;
        default:
            err = error_number::Invalid;
            return -1;
    }
    const off_t position = ::lseek(toFd(handle), static_cast<off_t>(distance), whence);
    if (position < 0) {
        // An out-of-range handle turned into -1 by toFd lands here as EBADF.
        err = errno == EBADF ? error_number::BadHandle : error_number::Invalid;
        return -1;
    }
    return position;
}

int SystemFileIo::close(Handle handle, int& err) {
    const int fd = toFd(handle);
    std::string doomed;
    bool deleteIt = false;
    {
        std::lock_guard guard(m_lock);
        // The entry is taken out under the lock before closing, so its path is unlinked at most
        // once.
        auto it = m_deleteOnClose.find(handle);
        if (it != m_deleteOnClose.end()) {
            doomed = std::move(it->second);
            deleteIt = true;
            m_deleteOnClose.erase(it);
        }
    }
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    const int result = ::close(fd);
    if (deleteIt) (void)::unlink(doomed.c_str());  // best effort, like the OS's delete-on-close
    // An EINTR from close counts as success, and a marked file has already been unlinked by then.
    if (result != 0 && errno != EINTR) {
        err = error_number::BadHandle;
        return -1;
    }
    return 0;
}

int SystemFileIo::remove(const std::string& path, int& err) {
    if (::unlink(path.c_str()) != 0) {
        err = removeError(errno);
        return -1;
    }
    return 0;
}

// An explicit directory wins over TMPDIR, which wins over /tmp; the result is never empty.
std::string SystemFileIo::tempDirectory() const {
    if (!m_tempDirectory.empty()) return m_tempDirectory;
    const char* env = std::getenv("TMPDIR");
    if (env != nullptr && *env != '\0') return env;
    return "/tmp";
}

bool SystemFileIo::tempName(std::string& name, int& err) {
    std::string pattern = tempDirectory();
    // tempDirectory never returns an empty string, so back() always has a character to look at.
    if (pattern.back() != '/') pattern += '/';
    pattern += "vrmXXXXXX";
    // mkstemp replaces the trailing XXXXXX in place with a unique suffix and creates the file,
    // which is why the string's own buffer is passed.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        err = openError(errno);
        return false;
    }
    (void)::close(fd);  // the descriptor was only needed to reserve the name
    // The caller creates the file itself (exclusively), so the placeholder goes.
    if (::unlink(pattern.c_str()) != 0) {
        err = removeError(errno);
        return false;
    }
    name = std::move(pattern);
    return true;
}

// alloc and free wrap the C heap, so memory from one must go back through the other.
void* SystemFileIo::alloc(std::size_t size) { return std::malloc(size); }

void SystemFileIo::free(void* memory) { std::free(memory); }

}  // namespace platform::fileio
