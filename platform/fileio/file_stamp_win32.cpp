/*
 * Gets a file's MS-DOS stamp from its attribute data: the system converts the last-write time to
 * local time and then to MS-DOS form, and the kept attribute bits are copied.
 */
#include "platform/fileio/file_stamp.h"

#include "platform/fileio/file_io.h"
#include "platform/text/utf16.h"

#include <stdexcept>
#include <windows.h>

namespace platform::fileio {

bool readFileStamp(const std::string& path, FileStamp& stamp, int& err) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    try {
        if (!::GetFileAttributesExW(text::toWide(path).c_str(), GetFileExInfoStandard, &data)) {
            // Any failure other than access denied is reported as not found.
            err = ::GetLastError() == ERROR_ACCESS_DENIED ? error_number::AccessDenied : error_number::NotFound;
            return false;
        }
    } catch (const std::invalid_argument&) {
        err = error_number::NotFound;
        return false;
    }
    // Directories and devices are refused as on POSIX; other attribute bits do not stop the read.
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        err = error_number::AccessDenied;
        return false;
    }
    FILETIME local{};
    WORD date = 0;
    WORD time = 0;
    if (!::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !::FileTimeToDosDateTime(&local, &date, &time)) {
        // Outside what MS-DOS dates can hold: the earliest one.
        toDosDateTime(1980, 1, 1, 0, 0, 0, stamp.date, stamp.time);
    } else {
        stamp.date = date;
        stamp.time = time;
    }
    // Only the read-only, hidden, system and archive bits survive the mask.
    stamp.attributes = static_cast<std::uint16_t>(data.dwFileAttributes & attribute::Kept);
    return true;
}

}  // namespace platform::fileio
