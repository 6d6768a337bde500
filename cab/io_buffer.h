/*
 * Owns one block obtained from a FileIo's alloc and returns it through that same object's free
 * when destroyed or assigned over. Moving hands the block over and leaves the source empty;
 * copying is forbidden.
 */
#pragma once
// Memory taken from the writer's file interface, given back when the owner goes.

#include "platform/fileio/file_io.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace cab {

class IoBuffer {
public:
    IoBuffer() = default;
    IoBuffer(platform::fileio::FileIo& io, std::size_t size)
        : m_io(&io), m_data(static_cast<std::uint8_t*>(io.alloc(size))), m_size(m_data ? size : 0) {}
    ~IoBuffer() { reset(); }
    IoBuffer(IoBuffer&& other) noexcept
        : m_io(other.m_io), m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    IoBuffer& operator=(IoBuffer&& other) noexcept {
        if (this != &other) {
            // The held block is freed before the other's is taken, so a move-assign does not leak;
            // the self-check keeps it from freeing its own block.
            reset();
            m_io = other.m_io;
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    IoBuffer(const IoBuffer&) = delete;
    IoBuffer& operator=(const IoBuffer&) = delete;

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    void reset() {
        // A default-constructed buffer has no io, but m_data is null then, so m_io is not used.
        if (m_data) m_io->free(m_data);
        m_data = nullptr;
        m_size = 0;
    }
    platform::fileio::FileIo* m_io = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace cab
