#include "cab/cabinet_writer.h"

#include "cab/cabinet_failure.h"
#include "cab/cabinet_format.h"
#include "cab/file_entry.h"
#include "platform/fileio/file_stamp.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace cab {

namespace fio = platform::fileio;

namespace {

// Room kept in every estimate for the names of a next cabinet, which are known only
// once the cabinet is full: two names of at most 255 bytes and their NULs.
constexpr std::uint64_t NextNamesReserve = 2 * (format::MaxNameLength + 1);
constexpr std::uint64_t WholePart = std::numeric_limits<std::uint64_t>::max();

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
        cab::fail(error, ErrorCode::CabinetFile, error_number::Invalid);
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
    : m_io(io),
      m_options(options),
      m_params(parameters),
      m_cabFolders(io),
      m_cabFiles(io),
      m_cabData(io),
      m_partData(io),
      m_partFiles(io),
      m_carry(io) {}

CabinetWriter::~CabinetWriter() {
    // Workers stop before the buffers and staging files they might touch go.
    m_pipeline.reset();
}

bool CabinetWriter::start() {
    m_copyBuffer = IoBuffer(m_io, format::BlockSize);
    m_savedBlock = IoBuffer(m_io, format::BlockSize);
    m_savedHistory = IoBuffer(m_io, format::BlockSize);
    if (!m_copyBuffer || !m_savedBlock || !m_savedHistory) return fail(ErrorCode::OutOfMemory, error_number::None);
    m_pipeline =
        std::make_unique<BlockPipeline>(m_io, std::max(1u, m_options.threads), m_options.level, m_params.dataReserve);
    if (!m_pipeline->start(m_error)) return false;
    for (StagingFile* file : {&m_cabFolders, &m_cabFiles, &m_cabData, &m_partData, &m_partFiles, &m_carry}) {
        if (!file->create(m_error)) return false;
    }
    return true;
}

bool CabinetWriter::fail(ErrorCode code, int errnoValue) { return cab::fail(m_error, code, errnoValue); }

bool CabinetWriter::abort() { return fail(ErrorCode::UserAbort, error_number::None); }

bool CabinetWriter::breakDown() {
    m_broken = true;
    if (!m_error.failed) fail(ErrorCode::TempFile, error_number::None);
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
    if (nameInCabinet.empty() || !validName(nameInCabinet)) return fail(ErrorCode::OpenSource, error_number::Invalid);
    if (compressionType != compression::None && compressionType != compression::Mszip)
        return fail(ErrorCode::UnknownCompression, error_number::None);

    fio::FileStamp stamp;
    int err = 0;
    const fio::Handle handle = hooks.openInfo(sourcePath, m_io, stamp, err);
    if (handle == fio::InvalidHandle) return fail(ErrorCode::OpenSource, err);
    SourceFile source(m_io, handle);
    const std::int64_t size = m_io.seek(handle, 0, seek_from::End, err);
    if (size < 0 || m_io.seek(handle, 0, seek_from::Start, err) < 0) return fail(ErrorCode::ReadSource, err);
    // A folder holds at most 65535 blocks, and a file lies in one folder.
    if (static_cast<std::uint64_t>(size) > std::uint64_t{format::MaxCount} * format::BlockSize)
        return fail(ErrorCode::ReadSource, error_number::TooLarge);

    // From here on the folder changes; a failure leaves the writer unusable.
    if (!prepareFolder(compressionType, static_cast<std::uint64_t>(size))) return breakDown();
    beginFile();
    FileEntry entry;
    entry.size = static_cast<std::uint32_t>(size);
    entry.offset = static_cast<std::uint32_t>(m_at.folderLength);
    entry.date = stamp.date;
    entry.time = stamp.time;
    entry.attributes =
        static_cast<std::uint16_t>((stamp.attributes & fio::attribute::Kept) | (execute ? fio::attribute::Execute : 0));
    entry.name = nameInCabinet;
    if (!appendEntry(m_partFiles, entry, m_error)) return breakDown();
    ++m_partFileCount;

    // The file is read up to the size it had when opened.
    std::uint64_t remaining = static_cast<std::uint64_t>(size);
    while (remaining > 0) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, format::BlockSize - m_at.fill));
        const std::int64_t n = m_io.read(handle, m_pipeline->input() + m_at.fill, want, err);
        if (n < 0) {
            fail(ErrorCode::ReadSource, err);
            return dropFile();
        }
        if (n == 0) {  // the file ended before its size (it shrank, or it is a special file)
            fail(ErrorCode::ReadSource, error_number::IoError);
            return dropFile();
        }
        if (m_at.fill == 0) m_at.blockFirstFileStart = entry.offset;
        m_at.fill += static_cast<std::uint32_t>(n);
        m_at.folderLength += static_cast<std::uint64_t>(n);
        remaining -= static_cast<std::uint64_t>(n);
        if (m_at.fill == format::BlockSize && !stageBufferedBlock()) return breakDown();
    }
    m_fileStart.reset();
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
    const std::uint64_t blocksNeeded = (m_at.fill + size + format::BlockSize - 1) / format::BlockSize;
    const bool folderFull = !typeChange && m_at.folderBlocks + blocksNeeded > format::MaxCount;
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
    m_folderCompressed = 0;
    m_at = StreamPosition{};
}

void CabinetWriter::beginFile() {
    m_fileStart =
        FileStart{m_pipeline->submitted(), m_at, m_partFiles.size(), m_partFileCount, m_partMoves, false, std::nullopt};
}

// Before the block the file began in goes to the compressor: its first bytes belong to
// earlier files, and it compresses with the block before it as history. Both slots are
// reused a few blocks later, so they are copied aside once per file.
void CabinetWriter::saveFileStart() {
    FileStart& start = *m_fileStart;
    if (start.saved || m_pipeline->submitted() != start.block) return;
    std::memcpy(m_savedBlock.data(), m_pipeline->inputOf(start.block), start.at.fill);
    if (start.at.blockWithHistory)
        std::memcpy(m_savedHistory.data(), m_pipeline->inputOf(start.block - 1), format::BlockSize);
    start.saved = true;
}

// A source failed while its data flowed in. The earlier files' blocks still in flight
// are staged, the file's own ones dropped, and the folder goes back to where it stood
// before the file; the source's error stays the writer's error.
bool CabinetWriter::dropFile() {
    const FileStart start = *m_fileStart;
    m_fileStart.reset();
    // The file made a cabinet full and part of it went out with that cabinet.
    if (m_partMoves != start.partMoves) return breakDown();
    const CabinetError sourceError = m_error;
    if (m_pipeline->submitted() > start.block) {
        if (!m_pipeline->drainBefore(start.block, *this, m_error)) return breakDown();
        m_pipeline->rewind(start.block);
        if (start.saved) {
            std::memcpy(m_pipeline->inputOf(start.block), m_savedBlock.data(), start.at.fill);
            if (start.at.blockWithHistory)
                std::memcpy(m_pipeline->inputOf(start.block - 1), m_savedHistory.data(), format::BlockSize);
        }
    }
    if (start.staged) {
        m_partData.truncate(start.staged->size);
        m_partBlocks = start.staged->blocks;
        m_folderCompressed = start.staged->compressed;
    }
    m_partFiles.truncate(start.partFilesSize);
    m_partFileCount = start.partFileCount;
    m_at = start.at;
    m_error = sourceError;
    return false;
}

bool CabinetWriter::stage(const FramedBlock& block) {
    if (m_fileStart && !m_fileStart->staged && block.index >= m_fileStart->block)
        m_fileStart->staged = FileStart::Staged{m_partData.size(), m_partBlocks, m_folderCompressed};
    if (!m_partData.append(block.bytes, block.size, m_error)) return false;
    ++m_partBlocks;
    m_folderCompressed += block.size;
    if (m_hooks->status(StatusKind::BlockStaged, block.payloadSize, block.uncompressedSize) < 0) return abort();
    return true;
}

// Room kept free behind every whole block, so that a block that has to be split
// across cabinets can leave at least one byte in the cabinet it starts in.
std::uint32_t CabinetWriter::splitReserve() const { return format::DataHeaderSize + m_params.dataReserve + 1; }

// Hands the block being filled to the compressor. When the block, at its largest
// possible size, might not fit the cabinet any more, the cabinet ends here: inside
// the block when a file runs across its start, else before it.
bool CabinetWriter::stageBufferedBlock() {
    if (m_fileStart) saveFileStart();
    const std::uint64_t need = worstBlock(m_at.fill) + splitReserve();
    const std::uint64_t inFlight = std::uint64_t{m_pipeline->inFlight()} * worstBlock(format::BlockSize);
    if (estimate() + inFlight + need > maxSize()) {
        if (!m_pipeline->drain(*this, m_error)) return false;
        if (estimate() + need > maxSize()) {
            const std::uint64_t cut = m_at.folderLength - m_at.fill;
            if (m_at.blockFirstFileStart < cut) return stageAcrossCabinets();
            if (!splitBeforeBufferedBlock()) return false;
            if (estimate() + need > maxSize()) return fail(ErrorCode::CabinetFile, error_number::TooLarge);
        }
    }
    if (!m_pipeline->submit(m_at.fill, m_folderType, m_at.blockWithHistory, *this, m_error)) return false;
    blockTaken();
    return true;
}

void CabinetWriter::blockTaken() {
    ++m_at.folderBlocks;
    m_at.fill = 0;
    m_at.blockWithHistory = true;  // only a folder's last block is short
}

bool CabinetWriter::appendBlockPart(const FramedBlock& block, std::uint32_t from, std::uint32_t size,
                                    std::uint16_t uncompressed) {
    const std::uint32_t headerSize = format::DataHeaderSize + m_params.dataReserve;
    std::uint8_t header[format::DataHeaderSize + format::MaxItemReserve] = {};
    format::DataHeader fields{0, static_cast<std::uint16_t>(size), uncompressed};
    format::writeDataHeader(fields, header);
    const std::uint8_t* payload = block.bytes + headerSize + from;
    fields.csum = format::blockChecksum(header, m_params.dataReserve, payload, size);
    format::writeDataHeader(fields, header);
    if (!m_partData.append(header, headerSize, m_error) || !m_partData.append(payload, size, m_error)) return false;
    ++m_partBlocks;
    m_folderCompressed += headerSize + size;
    return true;
}

bool CabinetWriter::closeFolder() {
    if (m_folderType == compression::NoFolder) return true;
    if (m_at.fill > 0 && !stageBufferedBlock()) return false;
    if (!m_pipeline->drain(*this, m_error)) return false;
    // Entries of empty files after the last block were weighed with no block.
    if (estimate() > maxSize()) {
        if (!splitBeforeBufferedBlock()) return false;
        if (estimate() > maxSize()) return fail(ErrorCode::CabinetFile, error_number::TooLarge);
    }
    if (!movePart(WholePart, false, WholePart)) return false;
    m_folderType = compression::NoFolder;
    m_closeAfterFile = false;
    return true;
}

}  // namespace cab
