/*
 * Computes a 32-bit XOR checksum: the seed XORed with every whole 4-byte word read by get32, then
 * with the 1 to 3 leftover bytes packed into one value, first byte highest.
 */
#include "cab/cabinet_format.h"

namespace cab::format {

std::uint32_t checksum(const std::uint8_t* data, std::size_t size, std::uint32_t seed) {
    std::uint32_t sum = seed;
    const std::size_t words = size / 4;
    for (std::size_t i = 0; i < words; ++i) sum ^= get32(data + 4 * i);
    const std::uint8_t* tail = data + 4 * words;
    std::uint32_t last = 0;
    // With size 7 there is one word at offset 0, and bytes 4 to 6 become tail[0]<<16 | tail[1]<<8
    // | tail[2].
    switch (size % 4) {
        case 3:
            last = (static_cast<std::uint32_t>(tail[0]) << 16) | (static_cast<std::uint32_t>(tail[1]) << 8) | tail[2];
            break;
        case 2:
            last = (static_cast<std::uint32_t>(tail[0]) << 8) | tail[1];
            break;
        case 1:
            last = tail[0];
            break;
        default:
            break;
    }
    return sum ^ last;
}

}  // namespace cab::format
