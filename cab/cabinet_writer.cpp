#include "cab/cabinet_writer.h"

#include "cab/cabinet_assembler.h"
#include "cab/cabinet_format.h"
#include "cab/file_entry.h"
#include "platform/fileio/file_stamp.h"

#include <algorithm>
#include <limits>

namespace cab {

namespace fio = platform::fileio;

namespace {

// Room kept in every estimate for the names of a next cabinet, which are known only
// once the cabinet is full: two names of at most 255 bytes and their NULs.
constexpr std::uint64_t NextNamesReserve = 2 * (format::MaxNameLength + 1);
constexpr std::uint64_t WholePart = std::numeric_limits<std::uint64_t>::max();

bool validName(const std::string& name) {
    return name.size() <= format::MaxNameLength && name.find('\0') == std::string::npos;
}

// Sets the hooks of one call and forgets them when it returns.
class HookScope {
public:
    HookScope(CabinetHooks*& slot, CabinetHooks& hooks) : m_slot(slot) { m_slot = &hooks; }
    ~HookScope() { m_slot = nullptr; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    CabinetHooks*& m_slot;
};

// A source file's read handle, closed on every path.
class SourceFile {
public:
    SourceFile(fio::FileIo& io, fio::Handle handle) : m_io(io), m_handle(handle) {}
    ~SourceFile() {
        int err = 0;
        // Closing a file that was only read loses nothing.
        (void)m_io.close(m_handle, err);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    fio::Handle handle() const { return m_handle; }

private:
    fio::FileIo& m_io;
    fio::Handle m_handle;
};

}  // namespace

std::unique_ptr<CabinetWriter> CabinetWriter::create(CabinetError& error, const CabinetParameters& parameters,
                                                     fio::FileIo& io, const WriterOptions& options) {
    error = CabinetError{};
    if (parameters.headerReserve > format::MaxHeaderReserve || parameters.folderReserve > format::MaxItemReserve ||
        parameters.dataReserve > format::MaxItemReserve || !validName(parameters.cabinetName) ||
        !validName(parameters.diskName) || options.level < 1 || options.level > 9) {
        error = CabinetError{static_cast<int>(ErrorCode::CabinetFile), fio::error_number::Invalid, true};
        return nullptr;
    }
    auto writer = std::make_unique<CabinetWriter>(Private{}, parameters, io, options);
    if (!writer->start()) {
        error = writer->m_error;
        return nullptr;
    }
    return writer;
}

CabinetWriter::CabinetWriter(Private, const CabinetParameters& parameters, fio::FileIo& io,
                             const WriterOptions& options)
    : m_io(io), m_options(options), m_params(parameters), m_cabFolders(io), m_cabFiles(io), m_cabData(io),
      m_partData(io), m_partFiles(io), m_carry(io) {}

CabinetWriter::~CabinetWriter() {
    // Workers stop before the buffers and staging files they might touch go.
    m_pipeline.reset();
}

bool CabinetWriter::start() {
    m_copyBuffer = IoBuffer(m_io, format::BlockSize);
    if (!m_copyBuffer) return fail(ErrorCode::OutOfMemory, 0);
    m_pipeline = std::make_unique<BlockPipeline>(m_io, std::max(1u, m_options.threads), m_options.level,
                                                 m_params.dataReserve);
    if (!m_pipeline->start(m_error)) return false;
    for (StagingFile* file : {&m_cabFolders, &m_cabFiles, &m_cabData, &m_partData, &m_partFiles, &m_carry}) {
        if (!file->create(m_error)) return false;
    }
    return true;
}

bool CabinetWriter::fail(ErrorCode code, int errnoValue) {
    m_error = CabinetError{static_cast<int>(code), errnoValue, true};
    return false;
}

bool CabinetWriter::breakDown() {
    m_broken = true;
    if (!m_error.failed) m_error = CabinetError{static_cast<int>(ErrorCode::TempFile), 0, true};
    if (m_pipeline) m_pipeline->abandon();
    return false;
}

std::uint64_t CabinetWriter::maxSize() const {
    return m_params.maxCabinetSize == 0 ? 2147483647u : m_params.maxCabinetSize;
}

std::uint32_t CabinetWriter::worstBlock(std::uint32_t size) const {
    const std::uint32_t payload = m_folderType == compression::Mszip ? format::worstPayload(size) : size;
    return format::DataHeaderSize + m_params.dataReserve + payload;
}

// The size the current cabinet would have with everything staged so far, the files
// begun in the open folder and one more folder entry, if it were linked onwards.
std::uint64_t CabinetWriter::estimate() const {
    std::uint64_t size = format::HeaderSize + NextNamesReserve;
    if (m_params.headerReserve || m_params.folderReserve || m_params.dataReserve)
        size += format::ReserveFieldsSize + m_params.headerReserve;
    if (m_linkedToPrev) size += m_prevCabinetName.size() + 1 + m_prevDiskName.size() + 1;
    size += (static_cast<std::uint64_t>(m_cabFolderCount) + 1) * (format::FolderEntrySize + m_params.folderReserve);
    return size + m_cabFiles.size() + m_partFiles.size() + m_cabData.size() + m_partData.size();
}

bool CabinetWriter::addFile(const std::string& sourcePath, const std::string& nameInCabinet, bool execute,
                            int compressionType, CabinetHooks& hooks) {
    HookScope scope(m_hooks, hooks);
    if (m_broken) return false;
    m_error = CabinetError{};
    if (nameInCabinet.empty() || !validName(nameInCabinet))
        return fail(ErrorCode::OpenSource, fio::error_number::Invalid);
    if (compressionType != compression::None && compressionType != compression::Mszip)
        return fail(ErrorCode::UnknownCompression, 0);

    fio::FileStamp stamp;
    int err = 0;
    const fio::Handle handle = hooks.openInfo(sourcePath, m_io, stamp, err);
    if (handle == fio::InvalidHandle) return fail(ErrorCode::OpenSource, err);
    SourceFile source(m_io, handle);
    const std::int64_t size = m_io.seek(handle, 0, 2, err);
    if (size < 0 || m_io.seek(handle, 0, 0, err) < 0) return fail(ErrorCode::ReadSource, err);
    // A folder holds at most 65535 blocks, and a file lies in one folder.
    if (static_cast<std::uint64_t>(size) > std::uint64_t{format::MaxCount} * format::BlockSize)
        return fail(ErrorCode::ReadSource, fio::error_number::TooLarge);

    // From here on the folder changes; a failure leaves the writer unusable.
    if (!prepareFolder(compressionType, static_cast<std::uint64_t>(size))) return breakDown();
    FileEntry entry;
    entry.size = static_cast<std::uint32_t>(size);
    entry.offset = static_cast<std::uint32_t>(m_folderLength);
    entry.date = stamp.date;
    entry.time = stamp.time;
    entry.attributes = static_cast<std::uint16_t>((stamp.attributes & fio::attribute::Kept) |
                                                  (execute ? fio::attribute::Execute : 0));
    entry.name = nameInCabinet;
    if (!appendEntry(m_partFiles, entry, m_error)) return breakDown();
    ++m_partFileCount;

    // The file is read up to the size it had when opened.
    std::uint64_t remaining = static_cast<std::uint64_t>(size);
    while (remaining > 0) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, format::BlockSize - m_fill));
        const std::int64_t n = m_io.read(handle, m_pipeline->input() + m_fill, want, err);
        if (n < 0) {
            fail(ErrorCode::ReadSource, err);
            return breakDown();
        }
        if (n == 0) {  // the file shrank while it was being added
            fail(ErrorCode::ReadSource, 5);
            return breakDown();
        }
        if (m_fill == 0) m_blockFirstFileStart = entry.offset;
        m_fill += static_cast<std::uint32_t>(n);
        m_folderLength += static_cast<std::uint64_t>(n);
        remaining -= static_cast<std::uint64_t>(n);
        if (m_fill == format::BlockSize && !stageBufferedBlock()) return breakDown();
    }
    // A folder continued from the previous cabinet takes no further files: readers
    // join a folder across cabinets only when the same files run across each cut.
    if (m_closeAfterFile && !closeFolder()) return breakDown();
    if (!checkFolderThreshold()) return breakDown();
    return true;
}

// Closes the folder once the compressed size of its blocks passes the threshold. The
// sizes of blocks still being compressed are waited for only when they could matter,
// so that the outcome never depends on the threads' timing.
bool CabinetWriter::checkFolderThreshold() {
    if (m_params.folderThreshold == 0) return true;
    const std::uint64_t inFlight = std::uint64_t{m_pipeline->inFlight()} * worstBlock(format::BlockSize);
    if (m_folderCompressed + inFlight <= m_params.folderThreshold) return true;
    if (!m_pipeline->drain(*this, m_error)) return false;
    return m_folderCompressed <= m_params.folderThreshold || closeFolder();
}

bool CabinetWriter::flushCabinet(bool getNextCabinet, CabinetHooks& hooks) {
    HookScope scope(m_hooks, hooks);
    if (m_broken) return false;
    m_error = CabinetError{};
    const bool done = getNextCabinet ? rollCabinet() : (closeFolder() && writeCabinet(nullptr));
    return done || breakDown();
}

bool CabinetWriter::prepareFolder(int type, std::uint64_t size) {
    const bool typeChange = type != m_folderType;
    const std::uint64_t blocksNeeded = (m_fill + size + format::BlockSize - 1) / format::BlockSize;
    const bool folderFull = !typeChange && m_folderBlocks + blocksNeeded > format::MaxCount;
    if ((typeChange || folderFull) && !closeFolder()) return false;
    const bool needFolder = m_folderType == compression::NoFolder;
    const bool cabinetFull = m_cabFileCount + m_partFileCount + 1 > format::MaxCount ||
                             (needFolder && m_cabFolderCount + 1 > format::MaxCount);
    if (cabinetFull && !rollCabinet()) return false;
    if (m_folderType == compression::NoFolder) openFolder(type);
    return true;
}

void CabinetWriter::openFolder(int type) {
    m_folderType = type;
    m_partBlocks = 0;
    m_partFileCount = 0;
    m_folderLength = 0;
    m_folderBlocks = 0;
    m_folderCompressed = 0;
    m_fill = 0;
    m_blockWithHistory = false;
    m_blockFirstFileStart = 0;
}

bool CabinetWriter::stage(const FramedBlock& block) {
    if (!m_partData.append(block.bytes, block.size, m_error)) return false;
    ++m_partBlocks;
    m_folderCompressed += block.size;
    if (m_hooks->status(StatusKind::BlockStaged, block.payloadSize, block.uncompressedSize) < 0) return abort();
    return true;
}

// Room kept free behind every whole block, so that a block that has to be split
// across cabinets can leave at least one byte in the cabinet it starts in.
std::uint32_t CabinetWriter::splitReserve() const {
    return format::DataHeaderSize + m_params.dataReserve + 1;
}

// Hands the block being filled to the compressor. When the block, at its largest
// possible size, might not fit the cabinet any more, the cabinet ends here: inside
// the block when a file runs across its start, else before it.
bool CabinetWriter::stageBufferedBlock() {
    const std::uint64_t need = worstBlock(m_fill) + splitReserve();
    const std::uint64_t inFlight = std::uint64_t{m_pipeline->inFlight()} * worstBlock(format::BlockSize);
    if (estimate() + inFlight + need > maxSize()) {
        if (!m_pipeline->drain(*this, m_error)) return false;
        if (estimate() + need > maxSize()) {
            const std::uint64_t cut = m_folderLength - m_fill;
            if (m_blockFirstFileStart < cut) return stageAcrossCabinets();
            if (!splitBeforeBufferedBlock()) return false;
            if (estimate() + need > maxSize()) return fail(ErrorCode::CabinetFile, fio::error_number::TooLarge);
        }
    }
    if (!m_pipeline->submit(m_fill, m_folderType, m_blockWithHistory, *this, m_error)) return false;
    blockTaken();
    return true;
}

void CabinetWriter::blockTaken() {
    ++m_folderBlocks;
    m_fill = 0;
    m_blockWithHistory = true;  // only a folder's last block is short
}

bool CabinetWriter::appendBlockPart(const FramedBlock& block, std::uint32_t from, std::uint32_t size,
                                    std::uint16_t uncompressed) {
    const std::uint32_t headerSize = format::DataHeaderSize + m_params.dataReserve;
    std::uint8_t header[format::DataHeaderSize + format::MaxItemReserve] = {};
    format::put16(header + 4, static_cast<std::uint16_t>(size));
    format::put16(header + 6, uncompressed);
    const std::uint8_t* payload = block.bytes + headerSize + from;
    const std::uint32_t sum = format::checksum(header + 4, headerSize - 4, format::checksum(payload, size, 0));
    format::put32(header, sum);
    if (!m_partData.append(header, headerSize, m_error) || !m_partData.append(payload, size, m_error)) return false;
    ++m_partBlocks;
    m_folderCompressed += headerSize + size;
    return true;
}

// A file runs across the start of the block being filled and the block may not fit:
// compress it now; if it does not fit whole, the cabinet takes its first bytes
// (uncompressed size 0, as the format marks a block continued in the next cabinet)
// and the next cabinet, which continues the folder, the rest.
bool CabinetWriter::stageAcrossCabinets() {
    const std::uint64_t cut = m_folderLength - m_fill;
    const auto uncompressed = static_cast<std::uint16_t>(m_fill);
    FramedBlock block{};
    if (!m_pipeline->compressNow(m_fill, m_folderType, m_blockWithHistory, block, m_error)) return false;
    blockTaken();
    if (estimate() + block.size + splitReserve() <= maxSize()) return stage(block);
    if (m_cabData.size() + m_partData.size() == 0)
        return fail(ErrorCode::CabinetFile, fio::error_number::TooLarge);  // not even one block fits

    const std::uint32_t headerSize = format::DataHeaderSize + m_params.dataReserve;
    // Files that begin in the block are listed in both cabinets, since its data lies
    // in both, so everything counted so far stays in this one. With no room left
    // the first part is empty, which readers accept as well.
    const std::uint64_t room = maxSize() > estimate() + headerSize ? maxSize() - estimate() - headerSize : 0;
    const auto first = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, block.payloadSize - 1));
    if (!appendBlockPart(block, 0, first, 0)) return false;
    CabinetParameters next = m_params;
    if (!askNextCabinet(next) || !movePart(cut, true, cut + uncompressed) || !writeCabinet(&next)) return false;
    const std::uint32_t rest = block.payloadSize - first;
    if (estimate() + headerSize + rest + splitReserve() > maxSize())
        return fail(ErrorCode::CabinetFile, fio::error_number::TooLarge);
    if (!appendBlockPart(block, first, rest, uncompressed)) return false;
    m_closeAfterFile = true;
    return m_hooks->status(StatusKind::BlockStaged, block.payloadSize, uncompressed) >= 0 || abort();
}

bool CabinetWriter::closeFolder() {
    if (m_folderType == compression::NoFolder) return true;
    if (m_fill > 0 && !stageBufferedBlock()) return false;
    if (!m_pipeline->drain(*this, m_error)) return false;
    // Entries of empty files after the last block were weighed with no block.
    if (estimate() > maxSize()) {
        if (!splitBeforeBufferedBlock()) return false;
        if (estimate() > maxSize()) return fail(ErrorCode::CabinetFile, fio::error_number::TooLarge);
    }
    if (!movePart(WholePart, false, WholePart)) return false;
    m_folderType = compression::NoFolder;
    m_closeAfterFile = false;
    return true;
}

// The cabinet is full before the block being filled (or, with an empty block, after
// the folder's data) and no file runs across that point: finish the cabinet and let
// the rest of the folder become a folder of its own in the next one. Its first block
// is compressed without history, so it needs nothing from this cabinet.
bool CabinetWriter::splitBeforeBufferedBlock() {
    const std::uint64_t cut = m_folderLength - m_fill;
    if (m_cabData.size() + m_partData.size() == 0)
        return fail(ErrorCode::CabinetFile, fio::error_number::TooLarge);  // not even one block fits
    CabinetParameters next = m_params;
    if (!askNextCabinet(next) || !movePart(cut, false, cut) || !writeCabinet(&next)) return false;
    m_folderLength -= cut;
    m_blockFirstFileStart -= std::min(m_blockFirstFileStart, cut);
    m_folderBlocks = 0;
    m_folderCompressed = 0;
    m_blockWithHistory = false;
    return true;
}

bool CabinetWriter::copyPartData() {
    const std::uint64_t total = m_partData.size();
    if (m_cabData.size() == 0) {
        // The first folder of the cabinet: its staging becomes the cabinet's.
        m_cabData.swap(m_partData);
        return m_hooks->status(StatusKind::CopyingFolder, static_cast<std::uint32_t>(total),
                               static_cast<std::uint32_t>(total)) >= 0 || abort();
    }
    if (!m_partData.rewind(m_error)) return false;
    std::uint64_t done = 0;
    while (done < total) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(format::BlockSize, total - done));
        const std::int64_t n = m_partData.read(m_copyBuffer.data(), want, m_error);
        if (n < 0) return false;
        if (n != want) return fail(ErrorCode::TempFile, 5);
        if (!m_cabData.append(m_copyBuffer.data(), want, m_error)) return false;
        done += want;
        if (m_hooks->status(StatusKind::CopyingFolder, static_cast<std::uint32_t>(done),
                            static_cast<std::uint32_t>(total)) < 0)
            return abort();
    }
    return m_partData.create(m_error);
}

// Moves the open folder's part into the cabinet's staging: its blocks, and the
// entries of the files that begin before `splitAt`. Files from `splitAt` on, and a
// file running across it (marked in both cabinets), are carried over to start the
// next part; without a spanning file their offsets restart at the cut.
bool CabinetWriter::movePart(std::uint64_t splitAt, bool spanning, std::uint64_t blockEnd) {
    const auto index = static_cast<std::uint16_t>(m_cabFolderCount);
    const auto coffCabStart = static_cast<std::uint32_t>(m_cabData.size());
    const std::uint32_t blocks = m_partBlocks;
    if (blocks > 0 && !copyPartData()) return false;

    std::uint32_t placed = 0;
    std::uint32_t carried = 0;
    StagingReader reader(m_partFiles, m_copyBuffer.data(), format::BlockSize);
    if (!reader.start(m_error)) return false;
    for (;;) {
        FileEntry entry;
        bool end = false;
        if (!readEntry(reader, entry, end, m_error)) return false;
        if (end) break;
        if (entry.offset < splitAt) {
            const bool fromPrev = entry.folder == format::mark::ContinuedFromPrev;
            const bool toNext = static_cast<std::uint64_t>(entry.offset) + entry.size > splitAt;
            entry.folder = toNext ? (fromPrev ? format::mark::PrevAndNext : format::mark::ContinuedToNext)
                                  : (fromPrev ? format::mark::ContinuedFromPrev : index);
            if (!appendEntry(m_cabFiles, entry, m_error)) return false;
            ++m_cabFileCount;
            ++placed;
            if (m_hooks->filePlaced(m_params, entry.name, entry.size, fromPrev) < 0) return abort();
            if (toNext) {
                entry.folder = format::mark::ContinuedFromPrev;
                if (!appendEntry(m_carry, entry, m_error)) return false;
                ++carried;
            }
        } else if (entry.offset < blockEnd && entry.size > 0) {
            // Begins in the block split across the cut: its data is in both cabinets.
            entry.folder = format::mark::ContinuedToNext;
            if (!appendEntry(m_cabFiles, entry, m_error)) return false;
            ++m_cabFileCount;
            ++placed;
            if (m_hooks->filePlaced(m_params, entry.name, entry.size, false) < 0) return abort();
            entry.folder = format::mark::ContinuedFromPrev;
            if (!appendEntry(m_carry, entry, m_error)) return false;
            ++carried;
        } else {
            if (!spanning) entry.offset -= static_cast<std::uint32_t>(splitAt);
            entry.folder = 0;
            if (!appendEntry(m_carry, entry, m_error)) return false;
            ++carried;
        }
    }
    if (blocks > 0 || placed > 0) {
        std::uint8_t folderEntry[format::FolderEntrySize + format::MaxItemReserve] = {};
        format::put32(folderEntry, coffCabStart);
        format::put16(folderEntry + 4, static_cast<std::uint16_t>(blocks));
        format::put16(folderEntry + 6, static_cast<std::uint16_t>(m_folderType));
        if (!m_cabFolders.append(folderEntry, format::FolderEntrySize + m_params.folderReserve, m_error))
            return false;
        ++m_cabFolderCount;
    }
    m_partBlocks = 0;
    m_partFiles.swap(m_carry);
    m_partFileCount = carried;
    return m_carry.create(m_error);
}

bool CabinetWriter::askNextCabinet(CabinetParameters& next) {
    const auto estimated = static_cast<std::uint32_t>(std::min<std::uint64_t>(estimate(), 0xFFFFFFFFu));
    if (!m_hooks->nextCabinet(next, estimated)) return abort();
    // Reserves shape the staged data and the set id names the set: they stay.
    next.headerReserve = m_params.headerReserve;
    next.folderReserve = m_params.folderReserve;
    next.dataReserve = m_params.dataReserve;
    next.setId = m_params.setId;
    if (!validName(next.cabinetName) || !validName(next.diskName))
        return fail(ErrorCode::CabinetFile, fio::error_number::Invalid);
    // Writing the next cabinet over this one would destroy it.
    if (next.cabinetPath + next.cabinetName == m_params.cabinetPath + m_params.cabinetName)
        return fail(ErrorCode::CabinetFile, fio::error_number::Exists);
    return true;
}

bool CabinetWriter::rollCabinet() {
    if (!closeFolder()) return false;
    CabinetParameters next = m_params;
    return askNextCabinet(next) && writeCabinet(&next);
}

bool CabinetWriter::writeCabinet(const CabinetParameters* next) {
    const CabinetContents contents{m_params,
                                   m_cabinetIndex,
                                   m_linkedToPrev ? &m_prevCabinetName : nullptr,
                                   m_linkedToPrev ? &m_prevDiskName : nullptr,
                                   next ? &next->cabinetName : nullptr,
                                   next ? &next->diskName : nullptr,
                                   m_cabFolders,
                                   m_cabFiles,
                                   m_cabData,
                                   m_cabFolderCount,
                                   m_cabFileCount};
    std::uint32_t estimated = 0, actual = 0;
    if (!assembleCabinet(m_io, contents, *m_hooks, m_copyBuffer.data(), estimated, actual, m_error)) return false;
    const std::int32_t taken = m_hooks->status(StatusKind::CabinetWritten, estimated, actual);
    if (taken < 0) return abort();

    if (next) {
        m_prevCabinetName = m_params.cabinetName;
        m_prevDiskName = m_params.diskName;
        m_params = *next;
        m_linkedToPrev = true;
    } else {
        m_prevCabinetName.clear();
        m_prevDiskName.clear();
        m_linkedToPrev = false;
    }
    if (taken > 0) {
        const std::uint64_t reduced = maxSize() > static_cast<std::uint64_t>(taken) ? maxSize() - taken : 1;
        m_params.maxCabinetSize = static_cast<std::uint32_t>(reduced);
    }
    ++m_cabinetIndex;
    m_cabFolderCount = 0;
    m_cabFileCount = 0;
    return m_cabFolders.create(m_error) && m_cabFiles.create(m_error) && m_cabData.create(m_error);
}

}  // namespace cab
