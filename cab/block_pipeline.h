#pragma once
// Compresses a folder's data blocks on worker threads while the caller reads the
// next ones, and hands the framed blocks back in their original order. A block
// depends only on its own bytes and the previous block's bytes, so the output is the
// same whatever the number of threads. Memory stays bounded: a fixed ring of block
// slots, and the caller waits for a slot when all are busy.

#include "cab/block_compressor.h"
#include "cab/cabinet_parameters.h"
#include "cab/io_buffer.h"
#include "platform/fileio/file_io.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cab {

// A framed data block: csum, cbData, cbUncomp, reserve, payload; csum filled in.
struct FramedBlock {
    const std::uint8_t* bytes;
    std::uint32_t size;              // header and payload
    std::uint32_t payloadSize;       // cbData
    std::uint32_t uncompressedSize;  // cbUncomp
    std::uint64_t index;             // the block's place in the order of hand-over
};

class BlockSink {
public:
    virtual ~BlockSink() = default;
    // Called on the caller's thread, in block order. False stops the pipeline; the
    // sink has then filled its own error.
    virtual bool stage(const FramedBlock& block) = 0;
};

class BlockPipeline {
public:
    // threads <= 1 compresses on the caller's thread.
    BlockPipeline(platform::fileio::FileIo& io, unsigned threads, int level, std::uint32_t dataReserve);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // Allocates the slots and compressors (code 3 when memory is short) and starts the workers.
    bool start(CabinetError& error);

    // The 32768-byte buffer of the block being filled.
    std::uint8_t* input() const;

    // Hands the filled block over: `size` bytes of compression `type`, compressed with
    // the previous block's bytes as history when `withHistory`. Stages whatever is
    // finished, and waits while no slot is free for the next block.
    bool submit(std::uint32_t size, int type, bool withHistory, BlockSink& sink, CabinetError& error);
    // Compresses the filled block on the caller's thread and returns it instead of
    // staging it; nothing may be in flight. The frame stays valid until the next call.
    bool compressNow(std::uint32_t size, int type, bool withHistory, FramedBlock& out, CabinetError& error);
    // Waits for every handed-over block and stages it.
    bool drain(BlockSink& sink, CabinetError& error);
    // Waits for the blocks in flight and drops them (after a failure).
    void abandon();
    // Blocks handed over and not yet staged.
    std::uint32_t inFlight() const { return static_cast<std::uint32_t>(m_submitted - m_staged); }

    // Taking blocks back, for a file that has to be dropped after its data began to
    // flow in. The index the next block handed over gets:
    std::uint64_t submitted() const { return m_submitted; }
    // The input buffer of the slot that holds (or will hold) block `block`; its bytes
    // stay until the slot is handed over again, a few blocks later.
    std::uint8_t* inputOf(std::uint64_t block) const;
    // Stages every block handed over before `block`.
    bool drainBefore(std::uint64_t block, BlockSink& sink, CabinetError& error);
    // Waits for the blocks in flight, drops every block from `block` on, and makes
    // `block` the index of the next one; the blocks before it must be staged.
    void rewind(std::uint64_t block);

private:
    struct Slot {
        IoBuffer input;
        IoBuffer output;
        std::uint32_t size = 0;
        int type = 0;
        bool withHistory = false;
        bool done = false;
        std::uint32_t outputSize = 0;  // framed size, 0 when the compressor failed
        std::uint32_t payloadSize = 0;
    };

    void work(std::size_t worker);
    void compressSlot(std::uint64_t block, BlockCompressor& compressor);
    bool stageNext(BlockSink& sink, CabinetError& error);
    Slot& slot(std::uint64_t block) { return m_slots[block % m_slots.size()]; }

    platform::fileio::FileIo& m_io;
    unsigned m_threads;
    int m_level;
    std::uint32_t m_dataReserve;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<BlockCompressor>> m_compressors;  // one per worker, or one inline
    std::vector<std::thread> m_workers;

    std::mutex m_lock;
    std::condition_variable m_workReady;
    std::condition_variable m_blockDone;
    bool m_stopping = false;
    std::uint64_t m_submitted = 0;  // blocks handed over
    std::uint64_t m_taken = 0;      // blocks a worker has started
    std::uint64_t m_staged = 0;     // blocks given to the sink (or dropped)
};

}  // namespace cab
