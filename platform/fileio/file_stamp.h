#pragma once
// Date, time and attributes of a file as a cabinet records them.

#include <cstdint>
#include <string>

namespace platform::fileio {

namespace attribute {
inline constexpr std::uint16_t ReadOnly = 0x01;
inline constexpr std::uint16_t Hidden = 0x02;
inline constexpr std::uint16_t System = 0x04;
inline constexpr std::uint16_t Archive = 0x20;
inline constexpr std::uint16_t Execute = 0x40;
inline constexpr std::uint16_t Kept = ReadOnly | Hidden | System | Archive;  // 0x27
}  // namespace attribute

struct FileStamp {
    std::uint16_t date = 0;        // MS-DOS date of the last write, local time
    std::uint16_t time = 0;        // MS-DOS time of the last write, local time
    std::uint16_t attributes = 0;  // masked with attribute::Kept
};

// Fills `stamp` for the regular file at `path`. Fails with err 2 when it does not
// exist and 13 when it is not a regular file (a directory, a device, a pipe).
// On POSIX the read-only bit is set when the owner may not write the file, and the
// archive bit is always set (the OS keeps no such flag; Windows sets it on every file
// that was written since the last backup, which a freshly built payload normally is).
// Hidden and system are never set. Times before 1980 or after 2107, which MS-DOS
// dates cannot hold, are clamped to the nearest representable one.
bool readFileStamp(const std::string& path, FileStamp& stamp, int& err);

// MS-DOS date and time of a broken-down local time (year as in 2024, month 1-12).
void toDosDateTime(int year, int month, int day, int hour, int minute, int second, std::uint16_t& date,
                   std::uint16_t& time);

}  // namespace platform::fileio
