/*
 * Runs a folder's data blocks through a ring of slots, each holding one block's input bytes and
 * its framed output, where a block's slot is its number modulo the slot count. The caller fills
 * input() and calls submit(), which either compresses on the caller's thread or queues the block
 * for the workers. Workers take block numbers in order under m_lock and mark their slots done.
 * stageNext hands finished blocks to the sink strictly by number. Three counters carry all
 * progress: blocks handed over, blocks started by a worker, and blocks given to the sink or
 * dropped. start() must succeed before any other call.
 */
#include "cab/block_pipeline.h"

#include "cab/cabinet_failure.h"
#include "cab/cabinet_format.h"

#include <cstring>
#include <system_error>

namespace cab {

BlockPipeline::BlockPipeline(platform::fileio::FileIo& io, unsigned threads, int level, std::uint32_t dataReserve)
    : m_io(io), m_threads(threads), m_level(level), m_dataReserve(dataReserve) {}

// abandon() first waits out the blocks in flight, so a worker woken with m_stopping set finds
// m_taken equal to m_submitted and returns instead of taking another block; the workers are joined
// only after that.
BlockPipeline::~BlockPipeline() {
    abandon();
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_workReady.notify_all();
    for (auto& worker : m_workers) worker.join();
}

bool BlockPipeline::start(CabinetError& error) {
    const auto outOfMemory = [&] { return fail(error, ErrorCode::OutOfMemory, error_number::None); };
    // Inline: the block being filled and its predecessor (the history). Threaded: the
    // block slot may only be refilled once the block after it, which reads it as
    // history, is done; two slots per worker keep every worker busy while the caller
    // reads ahead.
    const std::size_t slotCount = m_threads <= 1 ? 2 : 2 * static_cast<std::size_t>(m_threads) + 2;
    // Each output buffer holds the data header, the reserve and the compressor's largest payload,
    // so compressSlot can frame any block in place.
    const std::size_t outputSize = format::DataHeaderSize + m_dataReserve + BlockCompressor::OutputCapacity;
    m_slots.resize(slotCount);
    for (Slot& s : m_slots) {
        s.input = IoBuffer(m_io, format::BlockSize);
        s.output = IoBuffer(m_io, outputSize);
        if (!s.input || !s.output) return outOfMemory();
    }
    // One compressor per worker, indexed by the worker number that work() receives, or a single
    // one that serves inline submits and compressNow.
    const unsigned compressors = m_threads <= 1 ? 1 : m_threads;
    for (unsigned i = 0; i < compressors; ++i) {
        m_compressors.push_back(std::make_unique<BlockCompressor>(m_io, m_level));
        if (!m_compressors.back()->ready()) return outOfMemory();
    }
    if (m_threads > 1) {
        try {
            // If a later thread fails to start, the workers already running stay and share the
            // queue, and m_threads keeps its value.
            for (unsigned i = 0; i < m_threads; ++i) m_workers.emplace_back(&BlockPipeline::work, this, i);
        } catch (const std::system_error&) {
            // Fewer threads only cost speed; with none, compress on the caller's thread.
            if (m_workers.empty()) m_threads = 1;
        }
    }
    return true;
}

std::uint8_t* BlockPipeline::input() const { return inputOf(m_submitted); }

// With ten slots, block 13 lands in slot 3.
std::uint8_t* BlockPipeline::inputOf(std::uint64_t block) const { return m_slots[block % m_slots.size()].input.data(); }

void BlockPipeline::compressSlot(std::uint64_t block, BlockCompressor& compressor) {
    Slot& s = slot(block);
    // History is the previous block's input slot, which submit keeps from being refilled until
    // this block is staged; block 0 never gets history.
    const std::uint8_t* history = (s.withHistory && block > 0) ? slot(block - 1).input.data() : nullptr;
    const std::uint32_t headerSize = format::DataHeaderSize + m_dataReserve;
    std::uint8_t* out = s.output.data();
    const std::uint32_t payload = compressor.compress(s.type, s.input.data(), s.size, history, out + headerSize);
    // A zero payload for a non-empty block means the compressor failed; outputSize 0 lets
    // stageNext and compressNow report it. An empty block still gets a frame that is only a
    // header.
    if (payload == 0 && s.size != 0) {
        s.outputSize = 0;
        return;
    }
    // The header is written first with csum 0 and the reserve is zeroed, so that cbData, cbUncomp
    // and the reserve are in the buffer when they are summed; the header is then rewritten with
    // the real csum.
    format::DataHeader header{0, static_cast<std::uint16_t>(payload), static_cast<std::uint16_t>(s.size)};
    format::writeDataHeader(header, out);
    std::memset(out + format::DataHeaderSize, 0, m_dataReserve);
    header.csum = format::blockChecksum(out, m_dataReserve, out + headerSize, payload);
    format::writeDataHeader(header, out);
    s.payloadSize = payload;
    s.outputSize = headerSize + payload;
}

void BlockPipeline::work(std::size_t worker) {
    BlockCompressor& compressor = *m_compressors[worker];
    for (;;) {
        std::uint64_t block;
        {
            std::unique_lock lock(m_lock);
            // Work that is left is finished even while stopping; only an empty queue ends the
            // thread.
            m_workReady.wait(lock, [&] { return m_stopping || m_taken < m_submitted; });
            if (m_taken == m_submitted) return;  // stopping, nothing left
            block = m_taken++;
        }
        // Compression runs without the lock; the caller reads the slot only after it sees done
        // under the lock.
        compressSlot(block, compressor);
        {
            std::lock_guard guard(m_lock);
            slot(block).done = true;
        }
        m_blockDone.notify_all();
    }
}

bool BlockPipeline::stageNext(BlockSink& sink, CabinetError& error) {
    {
        std::unique_lock lock(m_lock);
        m_blockDone.wait(lock, [&] { return slot(m_staged).done; });
    }
    const std::uint64_t index = m_staged++;
    Slot& s = slot(index);
    // m_staged has already moved past the failed block, so a later abandon() or rewind() does not
    // wait on it again.
    if (s.outputSize == 0) return fail(error, ErrorCode::Compressor, error_number::None);
    return sink.stage(FramedBlock{s.output.data(), s.outputSize, s.payloadSize, s.size, index});
}

bool BlockPipeline::submit(std::uint32_t size, int type, bool withHistory, BlockSink& sink, CabinetError& error) {
    const std::uint64_t block = m_submitted;
    Slot& s = slot(block);
    s.size = size;
    s.type = type;
    s.withHistory = withHistory;
    if (m_workers.empty()) {
        compressSlot(block, *m_compressors.front());
        s.done = true;
        ++m_submitted;
    } else {
        {
            std::lock_guard guard(m_lock);
            s.done = false;
            ++m_submitted;
        }
        m_workReady.notify_one();
    }
    // Stage what is finished, then make sure the slot of the next block is free: the
    // blocks that last used it, and the one that read it as history, must be staged.
    for (;;) {
        bool ready = false;
        if (m_staged < m_submitted) {
            std::lock_guard guard(m_lock);
            ready = slot(m_staged).done;
        }
        // The next block reuses the slot of block + 1 − N, and block + 2 − N read that slot as
        // history, so staging must reach block + 3 − N. With two slots and block 5, block 5 itself
        // is staged before returning. With ten slots and block 20, every block up to 12 must be
        // staged.
        const bool mustWait = m_staged + m_slots.size() < block + 3;
        // This returns as soon as the oldest block is unfinished and no slot is needed; otherwise
        // stageNext blocks until that block is done.
        if (!ready && !mustWait) return true;
        if (!stageNext(sink, error)) return false;
    }
}

bool BlockPipeline::compressNow(std::uint32_t size, int type, bool withHistory, FramedBlock& out, CabinetError& error) {
    // With nothing in flight every worker is idle, so the first compressor is free.
    const std::uint64_t block = m_submitted;
    Slot& s = slot(block);
    s.size = size;
    s.type = type;
    s.withHistory = withHistory;
    compressSlot(block, *m_compressors.front());
    {
        std::lock_guard guard(m_lock);
        s.done = true;
        ++m_submitted;
        ++m_taken;  // no worker may pick it up
    }
    // The block counts as staged at once, because the frame goes straight to the caller.
    ++m_staged;
    if (s.outputSize == 0) return fail(error, ErrorCode::Compressor, error_number::None);
    out = FramedBlock{s.output.data(), s.outputSize, s.payloadSize, s.size, block};
    return true;
}

bool BlockPipeline::drain(BlockSink& sink, CabinetError& error) {
    while (m_staged < m_submitted) {
        if (!stageNext(sink, error)) return false;
    }
    return true;
}

bool BlockPipeline::drainBefore(std::uint64_t block, BlockSink& sink, CabinetError& error) {
    while (m_staged < block) {
        if (!stageNext(sink, error)) return false;
    }
    return true;
}

void BlockPipeline::rewind(std::uint64_t block) {
    abandon();
    std::lock_guard guard(m_lock);
    // Slots of the dropped blocks are simply refilled; the index set here decides which slot
    // input() returns next.
    m_submitted = m_taken = m_staged = block;
}

void BlockPipeline::abandon() {
    std::unique_lock lock(m_lock);
    // Each block is waited for in order but not staged, so no worker is still writing a slot once
    // this returns.
    while (m_staged < m_submitted) {
        m_blockDone.wait(lock, [&] { return slot(m_staged).done; });
        ++m_staged;
    }
}

}  // namespace cab
