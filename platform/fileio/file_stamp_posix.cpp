/*
 * Gets a file's MS-DOS stamp from stat: the modification time is converted to local time and
 * packed, and the attributes come from the owner's write bit.
 */
#include "platform/fileio/file_stamp.h"

#include "platform/fileio/file_io.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace platform::fileio {

bool readFileStamp(const std::string& path, FileStamp& stamp, int& err) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Every other stat failure is reported as not found.
        err = (errno == EACCES || errno == EPERM) ? error_number::AccessDenied : error_number::NotFound;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        err = error_number::AccessDenied;
        return false;
    }
    std::tm local{};
    const std::time_t written = info.st_mtime;
    if (::localtime_r(&written, &local) == nullptr) {
        // Not representable as a local time: record the earliest MS-DOS date.
        local = std::tm{};
        local.tm_year = 80;
        local.tm_mday = 1;
    }
    // tm counts years from 1900 and months from 0, hence the +1900 and +1.
    toDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  stamp.date, stamp.time);
    stamp.attributes = attribute::Archive;
    if ((info.st_mode & S_IWUSR) == 0) stamp.attributes |= attribute::ReadOnly;
    return true;
}

}  // namespace platform::fileio
