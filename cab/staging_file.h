#pragma once
// A temporary file that the writer appends to and later reads back from the start.
// It is removed when its owner goes.

#include "cab/cabinet_parameters.h"
#include "platform/fileio/file_io.h"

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

    bool start(CabinetError& error) { return m_file.rewind(error); }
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
};

}  // namespace cab
