#include "cab/block_compressor.h"

#include "cab/cabinet_format.h"
#include "cab/cabinet_parameters.h"

#include <cstring>
#include <zlib.h>

namespace cab {

struct BlockCompressor::Stream {
    z_stream z {};
    bool ready = false;
    ~Stream() {
        if (ready) (void)deflateEnd(&z);  // Z_DATA_ERROR only says a block was left unfinished
    }
};

namespace {

voidpf allocate(voidpf opaque, uInt items, uInt size) {
    if (size != 0 && items > static_cast<uInt>(-1) / size) return Z_NULL;
    return static_cast<platform::fileio::FileIo*>(opaque)->alloc(static_cast<std::size_t>(items) * size);
}

void release(voidpf opaque, voidpf address) {
    static_cast<platform::fileio::FileIo*>(opaque)->free(address);
}

// One stored deflate block holding all of `in`: never larger than the input plus 5.
std::uint32_t storeBlock(const std::uint8_t* in, std::uint32_t size, std::uint8_t* out) {
    out[0] = 0x01;  // BFINAL = 1, BTYPE = 00, padding to the byte boundary
    format::put16(out + 1, static_cast<std::uint16_t>(size));
    format::put16(out + 3, static_cast<std::uint16_t>(~size));
    std::memcpy(out + 5, in, size);
    return size + 5;
}

}  // namespace

BlockCompressor::BlockCompressor(platform::fileio::FileIo& io, int level) : m_stream(std::make_unique<Stream>()) {
    m_stream->z.zalloc = allocate;
    m_stream->z.zfree = release;
    m_stream->z.opaque = &io;
    // Negative window bits: raw deflate, no zlib or gzip wrapper; 15 = the 32 KB window.
    m_stream->ready = deflateInit2(&m_stream->z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

BlockCompressor::~BlockCompressor() = default;

bool BlockCompressor::ready() const { return m_stream->ready; }

std::uint32_t BlockCompressor::compress(int type, const std::uint8_t* in, std::uint32_t size,
                                        const std::uint8_t* history, std::uint8_t* out) {
    if (type == compression::None) {
        std::memcpy(out, in, size);
        return size;
    }
    if (!m_stream->ready) return 0;
    out[0] = 'C';
    out[1] = 'K';
    z_stream& z = m_stream->z;
    if (deflateReset(&z) != Z_OK) return 0;
    if (history && deflateSetDictionary(&z, history, format::BlockSize) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = size;
    z.next_out = out + 2;
    z.avail_out = OutputCapacity - 2;
    const int result = deflate(&z, Z_FINISH);
    if (result == Z_STREAM_END && z.total_out <= size + 5) return 2 + static_cast<std::uint32_t>(z.total_out);
    if (result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) return 0;
    // Incompressible: a stored block keeps the payload within the format's limit of
    // 32768 + 12 bytes, which deflate's own framing can pass.
    return 2 + storeBlock(in, size, out + 2);
}

}  // namespace cab
