/*
 * Writes one cabinet file in format order: the header with a placeholder signature, the
 * zero-filled header reserve, the names of the linked cabinets, the folder entries with their data
 * offsets made absolute, then the file entries and the data copied from staging. All sizes are
 * worked out from the staging files before anything is written. The real signature is written
 * last, so a cabinet cut short never carries it. CabinetFile owns the open handle and removes the
 * file on any path that leaves before commit().
 */
#include "cab/cabinet_assembler.h"

#include "cab/cabinet_failure.h"
#include "cab/cabinet_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cab {

namespace fio = platform::fileio;

namespace {

// The reserve fields go into the header if any one of the three reserves is non-zero, even when
// the header reserve itself is 0.
bool reservePresent(const CabinetParameters& p) {
    return p.headerReserve != 0 || p.folderReserve != 0 || p.dataReserve != 0;
}

// The cabinet file while it is written: removed unless it was completed.
class CabinetFile {
public:
    CabinetFile(fio::FileIo& io, std::string path) : m_io(io), m_path(std::move(path)) {}
    // This runs on every early return of assembleCabinet. After commit() the handle is invalid, so
    // nothing is closed again or removed.
    ~CabinetFile() {
        if (m_handle == fio::InvalidHandle) return;
        int err = 0;
        (void)m_io.close(m_handle, err);  // the file is being thrown away
        (void)m_io.remove(m_path, err);
    }
    CabinetFile(const CabinetFile&) = delete;
    CabinetFile& operator=(const CabinetFile&) = delete;

    bool open(CabinetError& error) {
        int err = 0;
        m_handle = m_io.open(
            m_path,
            fio::open_flag::ReadWrite | fio::open_flag::Create | fio::open_flag::Truncate | fio::open_flag::Binary,
            fio::permission::Read | fio::permission::Write, err);
        // The || form returns true on success; otherwise fail() fills error with the interface's
        // errno value and returns false.
        return m_handle != fio::InvalidHandle || cabinetFileFails(error, err);
    }
    bool append(const void* data, std::uint32_t size, CabinetError& error) {
        int err = 0;
        // A short write also counts as a failure, carrying whatever err the interface set.
        return m_io.write(m_handle, data, size, err) == static_cast<std::int64_t>(size) || cabinetFileFails(error, err);
    }
    bool seek(std::int64_t distance, int origin, std::int64_t& position, CabinetError& error) {
        int err = 0;
        position = m_io.seek(m_handle, distance, origin, err);
        return position >= 0 || cabinetFileFails(error, err);
    }
    // Closes for good; a failed close (data not flushed) still removes the file.
    bool commit(CabinetError& error) {
        int err = 0;
        const int result = m_io.close(m_handle, err);
        m_handle = fio::InvalidHandle;
        if (result == 0) return true;
        (void)m_io.remove(m_path, err);
        return cabinetFileFails(error, err);
    }

private:
    static bool cabinetFileFails(CabinetError& error, int err) { return fail(error, ErrorCode::CabinetFile, err); }
    fio::FileIo& m_io;
    std::string m_path;
    fio::Handle m_handle = fio::InvalidHandle;
};

}  // namespace

std::uint64_t headerSize(const CabinetContents& c) {
    std::uint64_t size = format::HeaderSize;
    // With reserves the size is 36 + 4 + headerReserve; for example, a 100-byte header reserve
    // gives 140 before any names.
    if (reservePresent(c.parameters)) size += format::ReserveFieldsSize + c.parameters.headerReserve;
    // Each name adds its bytes plus a NUL. The disk name is read whenever the cabinet name is set,
    // so the two must be given together. A previous "a.cab" on "disk1" adds 12 bytes.
    if (c.prevCabinet) size += c.prevCabinet->size() + 1 + c.prevDisk->size() + 1;
    if (c.nextCabinet) size += c.nextCabinet->size() + 1 + c.nextDisk->size() + 1;
    return size;
}

bool assembleCabinet(fio::FileIo& io, const CabinetContents& c, CabinetHooks& hooks, std::uint8_t* buffer,
                     std::uint32_t& estimatedSize, std::uint32_t& actualSize, CabinetError& error) {
    const CabinetParameters& p = c.parameters;
    const std::uint64_t header = headerSize(c);
    // The folder entries follow the header directly, so the header size plus their staging size is
    // the offset of the first file entry.
    const std::uint64_t coffFiles = header + c.folders.size();
    const std::uint64_t total = coffFiles + c.files.size() + c.data.size();
    // cbCabinet is a 32-bit field, so a total above 4294967295 bytes cannot be written.
    if (total > 0xFFFFFFFFu) return fail(error, ErrorCode::CabinetFile, error_number::TooLarge);
    estimatedSize = static_cast<std::uint32_t>(total);

    CabinetFile file(io, p.cabinetPath + p.cabinetName);
    if (!file.open(error)) return false;

    format::Header fields;
    std::memcpy(fields.signature, "!CAB", 4);  // the real signature goes in once the rest is written
    fields.cbCabinet = static_cast<std::uint32_t>(total);
    fields.coffFiles = static_cast<std::uint32_t>(coffFiles);
    fields.cFolders = static_cast<std::uint16_t>(c.folderCount);
    fields.cFiles = static_cast<std::uint16_t>(c.fileCount);
    if (c.prevCabinet) fields.flags |= format::flag::PrevCabinet;
    if (c.nextCabinet) fields.flags |= format::flag::NextCabinet;
    if (reservePresent(p)) fields.flags |= format::flag::ReservePresent;
    fields.setId = p.setId;
    fields.iCabinet = c.cabinetIndex;
    fields.cbCFHeader = static_cast<std::uint16_t>(p.headerReserve);
    fields.cbCFFolder = static_cast<std::uint8_t>(p.folderReserve);
    fields.cbCFData = static_cast<std::uint8_t>(p.dataReserve);
    // This array has room for the 36 fixed bytes and the 4 reserve-field bytes; writeHeader
    // returns which of the two lengths it wrote.
    std::uint8_t fixed[format::HeaderSize + format::ReserveFieldsSize];
    if (!file.append(fixed, format::writeHeader(fields, fixed), error)) return false;
    if (reservePresent(p)) {
        constexpr std::uint32_t ReservePiece = 256;
        // Only the first 256 bytes of buffer are zeroed, and they are written again for each
        // piece; a 600-byte reserve goes out as 256, 256 and 88 bytes.
        std::memset(buffer, 0, ReservePiece);
        for (std::uint32_t left = p.headerReserve; left > 0;) {
            const std::uint32_t piece = std::min<std::uint32_t>(left, ReservePiece);
            if (!file.append(buffer, piece, error)) return false;
            left -= piece;
        }
    }
    // This order matches the header layout; a null pointer writes nothing, not even a NUL.
    for (const std::string* name : {c.prevCabinet, c.prevDisk, c.nextCabinet, c.nextDisk}) {
        if (name && !file.append(name->c_str(), static_cast<std::uint32_t>(name->size() + 1), error)) return false;
    }

    // Folder entries: make coffCabStart absolute.
    const std::uint64_t dataStart = coffFiles + c.files.size();
    const std::uint32_t folderEntrySize = format::FolderEntrySize + p.folderReserve;
    if (!c.folders.rewind(error)) return false;
    // The staging reader reuses buffer, whose zeroed start is no longer needed.
    StagingReader folders(c.folders, buffer, format::BlockSize);
    std::vector<std::uint8_t> entry(folderEntrySize);
    for (std::uint32_t i = 0; i < c.folderCount; ++i) {
        bool truncated = false;
        // If the folder staging file holds fewer than folderCount entries, this is reported as a
        // temp-file I/O error; a read error keeps the error that readExact filled.
        if (!folders.readExact(entry.data(), folderEntrySize, truncated, error))
            return truncated ? fail(error, ErrorCode::TempFile, error_number::IoError) : false;
        format::FolderEntry folder = format::readFolderEntry(entry.data());
        // With a 60-byte header, two 8-byte folder entries and 40 bytes of file entries, dataStart
        // is 116, so a folder starting at data offset 0 gets 116. Only the first eight bytes are
        // rewritten; the folder reserve bytes pass through unchanged.
        folder.coffCabStart = static_cast<std::uint32_t>(folder.coffCabStart + dataStart);
        format::writeFolderEntry(folder, entry.data());
        if (!file.append(entry.data(), folderEntrySize, error)) return false;
    }
    if (!copyStaging(c.files, file, buffer, format::BlockSize, nullptr, error)) return false;
    // Only the data copy receives the hooks.
    if (!copyStaging(c.data, file, buffer, format::BlockSize, &hooks, error)) return false;

    std::int64_t end = 0, start = 0;
    // end is the full file length. The signature rewrite replaces bytes in place and does not
    // change it.
    if (!file.seek(0, seek_from::End, end, error) || !file.seek(0, seek_from::Start, start, error)) return false;
    const format::Header finished;  // its signature is the real one, "MSCF"
    if (!file.append(finished.signature, sizeof finished.signature, error)) return false;
    // If the close fails the file is removed, so no half-flushed cabinet is left carrying the real
    // signature.
    if (!file.commit(error)) return false;
    actualSize = static_cast<std::uint32_t>(end);
    return true;
}

}  // namespace cab
