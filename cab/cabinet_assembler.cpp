#include "cab/cabinet_assembler.h"

#include "cab/cabinet_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cab {

namespace fio = platform::fileio;

namespace {

bool reservePresent(const CabinetParameters& p) {
    return p.headerReserve != 0 || p.folderReserve != 0 || p.dataReserve != 0;
}

// The cabinet file while it is written: removed unless it was completed.
class CabinetFile {
public:
    CabinetFile(fio::FileIo& io, std::string path) : m_io(io), m_path(std::move(path)) {}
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
        m_handle = m_io.open(m_path,
                             fio::open_flag::ReadWrite | fio::open_flag::Create | fio::open_flag::Truncate |
                                 fio::open_flag::Binary,
                             fio::permission::Read | fio::permission::Write, err);
        return m_handle != fio::InvalidHandle || fail(error, err);
    }
    bool write(const void* data, std::uint32_t size, CabinetError& error) {
        int err = 0;
        return m_io.write(m_handle, data, size, err) == static_cast<std::int64_t>(size) || fail(error, err);
    }
    bool seek(std::int64_t distance, int origin, std::int64_t& position, CabinetError& error) {
        int err = 0;
        position = m_io.seek(m_handle, distance, origin, err);
        return position >= 0 || fail(error, err);
    }
    // Closes for good; a failed close (data not flushed) still removes the file.
    bool commit(CabinetError& error) {
        int err = 0;
        const int result = m_io.close(m_handle, err);
        m_handle = fio::InvalidHandle;
        if (result == 0) return true;
        (void)m_io.remove(m_path, err);
        return fail(error, err);
    }

private:
    static bool fail(CabinetError& error, int err) {
        error.code = static_cast<int>(ErrorCode::CabinetFile);
        error.errnoValue = err;
        error.failed = true;
        return false;
    }
    fio::FileIo& m_io;
    std::string m_path;
    fio::Handle m_handle = fio::InvalidHandle;
};

bool copyAll(StagingFile& from, CabinetFile& to, std::uint8_t* buffer, CabinetHooks* progress,
             CabinetError& error) {
    if (!from.rewind(error)) return false;
    const std::uint64_t total = from.size();
    std::uint64_t done = 0;
    while (done < total) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(format::BlockSize, total - done));
        const std::int64_t n = from.read(buffer, want, error);
        if (n < 0) return false;
        if (n != want) {
            error = CabinetError{static_cast<int>(ErrorCode::TempFile), 5, true};
            return false;
        }
        if (!to.write(buffer, want, error)) return false;
        done += want;
        if (progress && progress->status(StatusKind::CopyingFolder, static_cast<std::uint32_t>(done),
                                         static_cast<std::uint32_t>(total)) < 0) {
            error = CabinetError{static_cast<int>(ErrorCode::UserAbort), 0, true};
            return false;
        }
    }
    return true;
}

}  // namespace

std::uint64_t headerSize(const CabinetContents& c) {
    std::uint64_t size = format::HeaderSize;
    if (reservePresent(c.parameters)) size += format::ReserveFieldsSize + c.parameters.headerReserve;
    if (c.prevCabinet) size += c.prevCabinet->size() + 1 + c.prevDisk->size() + 1;
    if (c.nextCabinet) size += c.nextCabinet->size() + 1 + c.nextDisk->size() + 1;
    return size;
}

bool assembleCabinet(fio::FileIo& io, const CabinetContents& c, CabinetHooks& hooks, std::uint8_t* buffer,
                     std::uint32_t& estimatedSize, std::uint32_t& actualSize, CabinetError& error) {
    const CabinetParameters& p = c.parameters;
    const std::uint64_t header = headerSize(c);
    const std::uint64_t coffFiles = header + c.folders.size();
    const std::uint64_t total = coffFiles + c.files.size() + c.data.size();
    if (total > 0xFFFFFFFFu) {
        error = CabinetError{static_cast<int>(ErrorCode::CabinetFile), fio::error_number::TooLarge, true};
        return false;
    }
    estimatedSize = static_cast<std::uint32_t>(total);

    CabinetFile file(io, p.cabinetPath + p.cabinetName);
    if (!file.open(error)) return false;

    std::uint16_t flags = 0;
    if (c.prevCabinet) flags |= format::flag::PrevCabinet;
    if (c.nextCabinet) flags |= format::flag::NextCabinet;
    if (reservePresent(p)) flags |= format::flag::ReservePresent;

    std::uint8_t fixed[format::HeaderSize + format::ReserveFieldsSize] = {};
    std::memcpy(fixed, "!CAB", 4);  // the real signature goes in once the rest is written
    format::put32(fixed + 8, static_cast<std::uint32_t>(total));
    format::put32(fixed + 16, static_cast<std::uint32_t>(coffFiles));
    fixed[24] = 3;  // versionMinor
    fixed[25] = 1;  // versionMajor
    format::put16(fixed + 26, static_cast<std::uint16_t>(c.folderCount));
    format::put16(fixed + 28, static_cast<std::uint16_t>(c.fileCount));
    format::put16(fixed + 30, flags);
    format::put16(fixed + 32, p.setId);
    format::put16(fixed + 34, c.cabinetIndex);
    std::uint32_t fixedSize = format::HeaderSize;
    if (reservePresent(p)) {
        format::put16(fixed + 36, static_cast<std::uint16_t>(p.headerReserve));
        fixed[38] = static_cast<std::uint8_t>(p.folderReserve);
        fixed[39] = static_cast<std::uint8_t>(p.dataReserve);
        fixedSize += format::ReserveFieldsSize;
    }
    if (!file.write(fixed, fixedSize, error)) return false;
    if (reservePresent(p)) {
        std::memset(buffer, 0, 256);
        for (std::uint32_t left = p.headerReserve; left > 0;) {
            const std::uint32_t piece = std::min<std::uint32_t>(left, 256);
            if (!file.write(buffer, piece, error)) return false;
            left -= piece;
        }
    }
    for (const std::string* name : {c.prevCabinet, c.prevDisk, c.nextCabinet, c.nextDisk}) {
        if (name && !file.write(name->c_str(), static_cast<std::uint32_t>(name->size() + 1), error)) return false;
    }

    // Folder entries: make coffCabStart absolute.
    const std::uint64_t dataStart = coffFiles + c.files.size();
    const std::uint32_t folderEntrySize = format::FolderEntrySize + p.folderReserve;
    if (!c.folders.rewind(error)) return false;
    StagingReader folders(c.folders, buffer, format::BlockSize);
    std::vector<std::uint8_t> entry(folderEntrySize);
    for (std::uint32_t i = 0; i < c.folderCount; ++i) {
        bool truncated = false;
        if (!folders.readExact(entry.data(), folderEntrySize, truncated, error)) {
            if (truncated) error = CabinetError{static_cast<int>(ErrorCode::TempFile), 5, true};
            return false;
        }
        format::put32(entry.data(), static_cast<std::uint32_t>(format::get32(entry.data()) + dataStart));
        if (!file.write(entry.data(), folderEntrySize, error)) return false;
    }
    if (!copyAll(c.files, file, buffer, nullptr, error)) return false;
    if (!copyAll(c.data, file, buffer, &hooks, error)) return false;

    std::int64_t end = 0, start = 0;
    if (!file.seek(0, 2, end, error) || !file.seek(0, 0, start, error)) return false;
    if (!file.write("MSCF", 4, error)) return false;
    if (!file.commit(error)) return false;
    actualSize = static_cast<std::uint32_t>(end);
    return true;
}

}  // namespace cab
