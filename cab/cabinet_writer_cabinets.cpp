#include "cab/cabinet_writer.h"

#include "cab/cabinet_assembler.h"
#include "cab/cabinet_failure.h"
#include "cab/cabinet_format.h"
#include "cab/file_entry.h"

#include <algorithm>

// The writer's cabinet side: moving a folder's part into the cabinet, splitting a
// full cabinet into the next one, and writing cabinet files.

namespace cab {

namespace fio = platform::fileio;

bool CabinetWriter::validName(const std::string& name) {
    return name.size() <= format::MaxNameLength && name.find('\0') == std::string::npos;
}

// A file runs across the start of the block being filled and the block may not fit:
// compress it now; if it does not fit whole, the cabinet takes its first bytes
// (uncompressed size 0, as the format marks a block continued in the next cabinet)
// and the next cabinet, which continues the folder, the rest.
bool CabinetWriter::stageAcrossCabinets() {
    const std::uint64_t cut = m_at.folderLength - m_at.fill;
    const auto uncompressed = static_cast<std::uint16_t>(m_at.fill);
    FramedBlock block{};
    if (!m_pipeline->compressNow(m_at.fill, m_folderType, m_at.blockWithHistory, block, m_error)) return false;
    blockTaken();
    if (estimate() + block.size + splitReserve() <= maxSize()) return stage(block);
    if (m_cabData.size() + m_partData.size() == 0)
        return fail(ErrorCode::CabinetFile, error_number::TooLarge);  // not even one block fits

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
        return fail(ErrorCode::CabinetFile, error_number::TooLarge);
    if (!appendBlockPart(block, first, rest, uncompressed)) return false;
    m_closeAfterFile = true;
    return m_hooks->status(StatusKind::BlockStaged, block.payloadSize, uncompressed) >= 0 || abort();
}

// The cabinet is full before the block being filled (or, with an empty block, after
// the folder's data) and no file runs across that point: finish the cabinet and let
// the rest of the folder become a folder of its own in the next one. Its first block
// is compressed without history, so it needs nothing from this cabinet.
bool CabinetWriter::splitBeforeBufferedBlock() {
    const std::uint64_t cut = m_at.folderLength - m_at.fill;
    if (m_cabData.size() + m_partData.size() == 0)
        return fail(ErrorCode::CabinetFile, error_number::TooLarge);  // not even one block fits
    CabinetParameters next = m_params;
    if (!askNextCabinet(next) || !movePart(cut, false, cut) || !writeCabinet(&next)) return false;
    m_at.folderLength -= cut;
    m_at.blockFirstFileStart -= std::min(m_at.blockFirstFileStart, cut);
    m_at.folderBlocks = 0;
    m_folderCompressed = 0;
    m_at.blockWithHistory = false;
    return true;
}

bool CabinetWriter::copyPartData() {
    const std::uint64_t total = m_partData.size();
    if (m_cabData.size() == 0) {
        // The first folder of the cabinet: its staging becomes the cabinet's.
        m_cabData.swap(m_partData);
        return m_hooks->status(StatusKind::CopyingFolder, static_cast<std::uint32_t>(total),
                               static_cast<std::uint32_t>(total)) >= 0 ||
               abort();
    }
    if (!copyStaging(m_partData, m_cabData, m_copyBuffer.data(), format::BlockSize, m_hooks, m_error)) return false;
    return m_partData.create(m_error);
}

// Moves the open folder's part into the cabinet's staging: its blocks, and the
// entries of the files that begin before `splitAt`. Files from `splitAt` on, and a
// file running across it (marked in both cabinets), are carried over to start the
// next part; without a spanning file their offsets restart at the cut.
bool CabinetWriter::movePart(std::uint64_t splitAt, bool spanning, std::uint64_t blockEnd) {
    ++m_partMoves;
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
        format::writeFolderEntry(format::FolderEntry{coffCabStart, static_cast<std::uint16_t>(blocks),
                                                     static_cast<std::uint16_t>(m_folderType)},
                                 folderEntry);
        if (!m_cabFolders.append(folderEntry, format::FolderEntrySize + m_params.folderReserve, m_error)) return false;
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
        return fail(ErrorCode::CabinetFile, error_number::Invalid);
    // Writing the next cabinet over this one would destroy it.
    if (next.cabinetPath + next.cabinetName == m_params.cabinetPath + m_params.cabinetName)
        return fail(ErrorCode::CabinetFile, error_number::Exists);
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
