#pragma once
// A temporary file that the writer appends to and later reads back from the start.
// It is removed when its owner goes.

#include "cab/cabinet_failure.h"
#include "cab/cabinet_hooks.h"
#include "cab/cabinet_parameters.h"
#include "platform/fileio/file_io.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace cab {

class StagingFile {
public:
    explicit StagingFile(platform::fileio::FileIo& io) : m_io(&io) {}
    ~StagingFile() { discard(); }
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    // Makes a fresh, empty file (after discarding any earlier one). Names that are
    // taken or cannot be made are retried, 11 attempts in all; then code 4.
    bool create(CabinetError& error);
    bool isOpen() const { return m_handle != platform::fileio::InvalidHandle; }

    bool append(const void* data, std::uint32_t size, CabinetError& error);
    // Positions at the start for read(); the next append goes to the end again.
    bool rewind(CabinetError& error);
    // Reads up to `size` bytes; returns the count (0 at the end) or -1 with code 4.
    std::int64_t read(void* data, std::uint32_t size, CabinetError& error);

    std::uint64_t size() const { return m_size; }
    // Forgets everything from `size` on (when it is below the current size); reads
    // through StagingReader and later appends respect the shorter size.
    void truncate(std::uint64_t size);

    // Closes and removes the file, ignoring failures: it is scratch space only.
    void discard();
    void swap(StagingFile& other) noexcept;

private:
    platform::fileio::FileIo* m_io;
    platform::fileio::Handle m_handle = platform::fileio::InvalidHandle;
    std::string m_name;
    std::uint64_t m_size = 0;
    bool m_atEnd = true;
};

// Reads a staging file sequentially through a caller-owned buffer.
class StagingReader {
public:
    StagingReader(StagingFile& file, std::uint8_t* buffer, std::uint32_t capacity)
        : m_file(file), m_buffer(buffer), m_capacity(capacity) {}

    bool start(CabinetError& error) {
        m_position = m_filled = 0;
        m_consumed = 0;
        return m_file.rewind(error);
    }
    // Exactly `size` bytes, or false: code 4 on a read error, `truncated` set at the end.
    bool readExact(void* out, std::uint32_t size, bool& truncated, CabinetError& error);
    // Bytes up to a NUL (not included); false as above.
    bool readString(std::string& out, bool& truncated, CabinetError& error);
    bool atEnd(CabinetError& error, bool& end);

private:
    bool refill(CabinetError& error);
    StagingFile& m_file;
    std::uint8_t* m_buffer;
    std::uint32_t m_capacity;
    std::uint32_t m_position = 0;
    std::uint32_t m_filled = 0;
    std::uint64_t m_consumed = 0;  // bytes of the file read into the buffer so far
};

// Copies all of `from` to `to` (anything with append(data, size, error)) in pieces of
// `capacity` bytes through `buffer`; with `progress`, reports each piece as
// CopyingFolder, and a negative answer stops the copy with code 7.
template <class Destination>
bool copyStaging(StagingFile& from, Destination& to, std::uint8_t* buffer, std::uint32_t capacity,
                 CabinetHooks* progress, CabinetError& error) {
    if (!from.rewind(error)) return false;
    const std::uint64_t total = from.size();
    std::uint64_t done = 0;
    while (done < total) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, total - done));
        const std::int64_t n = from.read(buffer, want, error);
        if (n < 0) return false;
        if (n != want) return fail(error, ErrorCode::TempFile, error_number::IoError);
        if (!to.append(buffer, want, error)) return false;
        done += want;
        if (progress && progress->status(StatusKind::CopyingFolder, static_cast<std::uint32_t>(done),
                                         static_cast<std::uint32_t>(total)) < 0)
            return fail(error, ErrorCode::UserAbort, error_number::None);
    }
    return true;
}

}  // namespace cab
