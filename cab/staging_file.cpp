#include "cab/staging_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cab {

namespace fio = platform::fileio;

namespace {
void fail(CabinetError& error, int errnoValue) {
    error.code = static_cast<int>(ErrorCode::TempFile);
    error.errnoValue = errnoValue;
    error.failed = true;
}
}  // namespace

bool StagingFile::create(CabinetError& error) {
    discard();
    int err = 0;
    for (int attempt = 0; attempt < 11; ++attempt) {
        std::string name;
        if (!m_io->tempName(name, err)) continue;
        const fio::Handle handle = m_io->open(name, fio::open_flag::ReadWrite | fio::open_flag::Create |
                                                        fio::open_flag::Exclusive | fio::open_flag::Binary,
                                              fio::permission::Read | fio::permission::Write, err);
        if (handle == fio::InvalidHandle) continue;
        m_handle = handle;
        m_name = std::move(name);
        m_size = 0;
        m_atEnd = true;
        return true;
    }
    fail(error, err);
    return false;
}

bool StagingFile::append(const void* data, std::uint32_t size, CabinetError& error) {
    int err = 0;
    if (!m_atEnd) {
        if (m_io->seek(m_handle, 0, 2, err) < 0) {
            fail(error, err);
            return false;
        }
        m_atEnd = true;
    }
    if (size == 0) return true;
    if (m_io->write(m_handle, data, size, err) != static_cast<std::int64_t>(size)) {
        fail(error, err);
        return false;
    }
    m_size += size;
    return true;
}

bool StagingFile::rewind(CabinetError& error) {
    int err = 0;
    if (m_io->seek(m_handle, 0, 0, err) < 0) {
        fail(error, err);
        return false;
    }
    m_atEnd = false;
    return true;
}

std::int64_t StagingFile::read(void* data, std::uint32_t size, CabinetError& error) {
    int err = 0;
    const std::int64_t n = m_io->read(m_handle, data, size, err);
    if (n < 0) fail(error, err);
    return n;
}

void StagingFile::discard() {
    if (m_handle != fio::InvalidHandle) {
        int err = 0;
        (void)m_io->close(m_handle, err);  // scratch data: nothing is lost if closing fails
        (void)m_io->remove(m_name, err);
    }
    m_handle = fio::InvalidHandle;
    m_name.clear();
    m_size = 0;
    m_atEnd = true;
}

void StagingFile::swap(StagingFile& other) noexcept {
    std::swap(m_io, other.m_io);
    std::swap(m_handle, other.m_handle);
    std::swap(m_name, other.m_name);
    std::swap(m_size, other.m_size);
    std::swap(m_atEnd, other.m_atEnd);
}

bool StagingReader::refill(CabinetError& error) {
    const std::int64_t n = m_file.read(m_buffer, m_capacity, error);
    if (n < 0) return false;
    m_position = 0;
    m_filled = static_cast<std::uint32_t>(n);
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
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, m_filled - m_position));
        if (nul) {
            out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(nul - start));
            m_position += static_cast<std::uint32_t>(nul - start) + 1;
            return true;
        }
        out.append(reinterpret_cast<const char*>(start), m_filled - m_position);
        m_position = m_filled;
    }
}

}  // namespace cab
