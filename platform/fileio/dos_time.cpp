/*
 * Packs a local date and time into the two 16-bit MS-DOS fields, clamping years outside 1980 to
 * 2107.
 */
#include "platform/fileio/file_stamp.h"

namespace platform::fileio {

void toDosDateTime(int year, int month, int day, int hour, int minute, int second, std::uint16_t& date,
                   std::uint16_t& time) {
    if (year < 1980) {
        year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    } else if (year > 2107) {
        year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
    }
    if (second > 59) second = 59;  // a leap second still fits the two-second grid
    // 15 March 2024 gives (44 << 9) | (3 << 5) | 15 = 22639; seconds are stored halved, so 31 s
    // becomes 15.
    date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

}  // namespace platform::fileio
