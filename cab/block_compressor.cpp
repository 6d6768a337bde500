#include "cab/block_compressor.h"

#include "cab/cabinet_format.h"
#include "cab/cabinet_parameters.h"

#include <cstring>
#include <vector>
#include <zlib.h>

namespace cab {

// Every block gets a freshly initialised deflate state. A state merely reset keeps
// the bytes of earlier blocks in its window, and near the end of the input deflate
// may let them decide between equally long matches: the output would then depend on
// which blocks a compressor saw before, that is on the threads' timing. A fresh
// state never reads bytes it did not write. Its memory comes from an arena that
// hands the same chunks out again each time, so a fresh state costs no allocation.
struct BlockCompressor::Stream {
    explicit Stream(platform::fileio::FileIo& io) : io(io) {}
    ~Stream() {
        end();
        for (const Chunk& chunk : chunks) io.free(chunk.memory);
    }

    bool begin(int level) {
        end();
        next = 0;
        z = z_stream{};
        z.zalloc = &Stream::allocate;
        z.zfree = &Stream::release;
        z.opaque = this;
        // Negative window bits: raw deflate without a zlib or gzip wrapper; 15 is the
        // 32 KB window.
        live = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return live;
    }
    void end() {
        if (live) (void)deflateEnd(&z);  // Z_DATA_ERROR only says a block was left unfinished
        live = false;
    }

    static voidpf allocate(voidpf opaque, uInt items, uInt size) {
        auto* self = static_cast<Stream*>(opaque);
        if (size != 0 && items > static_cast<uInt>(-1) / size) return Z_NULL;
        const std::size_t bytes = static_cast<std::size_t>(items) * size;
        if (self->next < self->chunks.size() && self->chunks[self->next].size == bytes)
            return self->chunks[self->next++].memory;
        void* memory = self->io.alloc(bytes);
        if (!memory) return Z_NULL;
        if (self->next < self->chunks.size()) {
            // zlib asked for other sizes than last time: the old chunk stays owned here.
            self->chunks.insert(self->chunks.begin() + static_cast<std::ptrdiff_t>(self->next), Chunk{memory, bytes});
        } else {
            self->chunks.push_back(Chunk{memory, bytes});
        }
        ++self->next;
        return memory;
    }
    static void release(voidpf, voidpf) {}  // the arena keeps its chunks until it goes

    struct Chunk {
        void* memory;
        std::size_t size;
    };
    platform::fileio::FileIo& io;
    std::vector<Chunk> chunks;
    std::size_t next = 0;
    z_stream z{};
    bool live = false;
};

namespace {

// A stored deflate block: a header byte, LEN and NLEN, then the bytes as they are.
constexpr std::uint8_t StoredFinalHeader = 0x01;  // BFINAL = 1, BTYPE = 00, padding to the byte boundary
constexpr std::uint32_t StoredOverhead = 5;

// One stored deflate block holding all of `in`: never larger than the input plus 5.
std::uint32_t storeBlock(const std::uint8_t* in, std::uint32_t size, std::uint8_t* out) {
    out[0] = StoredFinalHeader;
    format::put16(out + 1, static_cast<std::uint16_t>(size));   // LEN
    format::put16(out + 3, static_cast<std::uint16_t>(~size));  // NLEN
    std::memcpy(out + StoredOverhead, in, size);
    return size + StoredOverhead;
}

}  // namespace

BlockCompressor::BlockCompressor(platform::fileio::FileIo& io, int level)
    : m_stream(std::make_unique<Stream>(io)), m_level(level) {
    // Sets the arena up, so that a shortage of memory shows at once.
    m_ready = m_stream->begin(level);
    m_stream->end();
}

BlockCompressor::~BlockCompressor() = default;

bool BlockCompressor::ready() const { return m_ready; }

std::uint32_t BlockCompressor::compress(int type, const std::uint8_t* in, std::uint32_t size,
                                        const std::uint8_t* history, std::uint8_t* out) {
    if (type == compression::None) {
        std::memcpy(out, in, size);
        return size;
    }
    if (!m_ready || !m_stream->begin(m_level)) return 0;
    out[0] = 'C';
    out[1] = 'K';
    z_stream& z = m_stream->z;
    if (history && deflateSetDictionary(&z, history, format::BlockSize) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = size;
    z.next_out = out + 2;
    z.avail_out = OutputCapacity - 2;
    const int result = deflate(&z, Z_FINISH);
    if (result == Z_STREAM_END && z.total_out <= size + StoredOverhead)
        return 2 + static_cast<std::uint32_t>(z.total_out);
    if (result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) return 0;
    // Incompressible: a stored block keeps the payload within the format's limit of
    // 32768 + 12 bytes, which deflate's own framing can pass.
    return 2 + storeBlock(in, size, out + 2);
}

}  // namespace cab
