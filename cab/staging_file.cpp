/*
 * Implements the scratch file behind StagingFile and the buffered sequential reader over it.
 * StagingFile keeps a logical size apart from the bytes on disk: truncate only lowers m_size and
 * clears m_atEnd, and the next append seeks to m_size first. rewind also clears m_atEnd, which
 * lets reads and appends share one handle. StagingReader fills a caller buffer through refill,
 * which never reads past the logical size. readExact and readString tell a read error (code 4
 * already set) apart from running out of data (`truncated`).
 */
#include "cab/staging_file.h"

#include "cab/cabinet_failure.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cab {

namespace fio = platform::fileio;

namespace {
// Every failure here is reported as ErrorCode::TempFile carrying the platform's error number.
bool tempFileFails(CabinetError& error, int errnoValue) { return fail(error, ErrorCode::TempFile, errnoValue); }
}  // namespace

bool StagingFile::create(CabinetError& error) {
    // Any earlier file is closed and removed first, so one StagingFile holds at most one file.
    discard();
    int err = 0;
    constexpr int Attempts = 11;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string name;
        // A name that cannot be made, or an open that fails (Exclusive rejects an existing name),
        // moves on to the next attempt; only the last attempt's err is reported.
        if (!m_io->tempName(name, err)) continue;
        const fio::Handle handle = m_io->open(
            name,
            fio::open_flag::ReadWrite | fio::open_flag::Create | fio::open_flag::Exclusive | fio::open_flag::Binary,
            fio::permission::Read | fio::permission::Write, err);
        if (handle == fio::InvalidHandle) continue;
        m_handle = handle;
        m_name = std::move(name);
        m_size = 0;
        // A new file is positioned at offset 0, which is also its logical end.
        m_atEnd = true;
        return true;
    }
    return tempFileFails(error, err);
}

bool StagingFile::append(const void* data, std::uint32_t size, CabinetError& error) {
    int err = 0;
    if (!m_atEnd) {
        // The logical end: bytes past it are left over from a truncate.
        if (m_io->seek(m_handle, static_cast<std::int64_t>(m_size), seek_from::Start, err) < 0)
            return tempFileFails(error, err);
        m_atEnd = true;
    }
    // An empty append still does the seek above, so the position matches m_atEnd afterwards.
    if (size == 0) return true;
    // A short write counts as a failure, and m_size grows only after a full write.
    if (m_io->write(m_handle, data, size, err) != static_cast<std::int64_t>(size)) return tempFileFails(error, err);
    m_size += size;
    return true;
}

bool StagingFile::rewind(CabinetError& error) {
    int err = 0;
    if (m_io->seek(m_handle, 0, seek_from::Start, err) < 0) return tempFileFails(error, err);
    m_atEnd = false;
    return true;
}

void StagingFile::truncate(std::uint64_t size) {
    // Truncating to the current size or beyond does nothing: the file never grows this way.
    if (size >= m_size) return;
    m_size = size;
    m_atEnd = false;  // the next append seeks back to the new end
}

std::int64_t StagingFile::read(void* data, std::uint32_t size, CabinetError& error) {
    int err = 0;
    const std::int64_t n = m_io->read(m_handle, data, size, err);
    // The negative count is returned as it is, with the error filled in.
    if (n < 0) tempFileFails(error, err);
    return n;
}

void StagingFile::discard() {
    if (m_handle != fio::InvalidHandle) {
        int err = 0;
        (void)m_io->close(m_handle, err);  // scratch data: nothing is lost if closing fails
        (void)m_io->remove(m_name, err);
    }
    // The reset runs even without a handle, so the object is ready for create() either way.
    m_handle = fio::InvalidHandle;
    m_name.clear();
    m_size = 0;
    m_atEnd = true;
}

// All members are exchanged, including the FileIo pointer, so each object keeps a matching io and
// handle.
void StagingFile::swap(StagingFile& other) noexcept {
    std::swap(m_io, other.m_io);
    std::swap(m_handle, other.m_handle);
    std::swap(m_name, other.m_name);
    std::swap(m_size, other.m_size);
    std::swap(m_atEnd, other.m_atEnd);
}

bool StagingReader::refill(CabinetError& error) {
    // Reads stop at the logical size: a truncated file may hold more bytes.
    const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_capacity, m_file.size() - m_consumed));
    const std::int64_t n = want == 0 ? 0 : m_file.read(m_buffer, want, error);
    if (n < 0) return false;
    m_position = 0;
    m_filled = static_cast<std::uint32_t>(n);
    // m_consumed counts bytes read into the buffer, not bytes handed out, which is what the size
    // limit needs.
    m_consumed += m_filled;
    return true;
}

bool StagingReader::atEnd(CabinetError& error, bool& end) {
    if (m_position == m_filled && !refill(error)) return false;
    end = m_filled == 0;
    return true;
}

bool StagingReader::readExact(void* out, std::uint32_t size, bool& truncated, CabinetError& error) {
    auto* dest = static_cast<std::uint8_t*>(out);
    truncated = false;
    while (size > 0) {
        if (m_position == m_filled) {
            if (!refill(error)) return false;
            // Bytes already copied into `out` stay there; the caller treats the record as cut off.
            if (m_filled == 0) {
                truncated = true;
                return false;
            }
        }
        const std::uint32_t n = std::min(size, m_filled - m_position);
        std::memcpy(dest, m_buffer + m_position, n);
        m_position += n;
        dest += n;
        size -= n;
    }
    return true;
}

bool StagingReader::readString(std::string& out, bool& truncated, CabinetError& error) {
    out.clear();
    truncated = false;
    for (;;) {
        if (m_position == m_filled) {
            if (!refill(error)) return false;
            if (m_filled == 0) {
                truncated = true;
                return false;
            }
        }
        const auto* start = m_buffer + m_position;
        // Only the unread part of the buffer is searched; a string that spans refills is assembled
        // over several passes.
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, m_filled - m_position));
        if (nul) {
            out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(nul - start));
            // The NUL itself is consumed, so the next read starts just after it.
            m_position += static_cast<std::uint32_t>(nul - start) + 1;
            return true;
        }
        out.append(reinterpret_cast<const char*>(start), m_filled - m_position);
        m_position = m_filled;
    }
}

}  // namespace cab
