#pragma once
// Turns the bytes of one data block into its payload: a copy for type 0, and for
// MSZIP "CK" plus a raw deflate stream that ends with a final deflate block, so that
// every block is complete in itself. The previous full block of the folder may be
// given as history; matches may then reach back into it.

#include "platform/fileio/file_io.h"

#include <cstdint>
#include <memory>

namespace cab {

class BlockCompressor {
public:
    // Room the output of compress() needs.
    static constexpr std::uint32_t OutputCapacity = 32768 + 1024;

    BlockCompressor(platform::fileio::FileIo& io, int level);
    ~BlockCompressor();
    BlockCompressor(const BlockCompressor&) = delete;
    BlockCompressor& operator=(const BlockCompressor&) = delete;

    // False when the compressor could not be set up (out of memory).
    bool ready() const;

    // Writes the payload for `size` (at most 32768) bytes to `out` and returns its
    // length, at most size + 7; 0 means the compressor failed. `history` is null or
    // points at the 32768 bytes of the previous block.
    std::uint32_t compress(int type, const std::uint8_t* in, std::uint32_t size, const std::uint8_t* history,
                           std::uint8_t* out);

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    int m_level;
    bool m_ready = false;
};

}  // namespace cab
