#pragma once
// The file interface through which the cabinet writer does all of its I/O.
// Failures are reported as -1 plus an errno-style number in `err`; the numbers are
// the C runtime's (2 not found, 9 bad handle, 13 access, 17 exists, 22 invalid,
// 24 too many files, 28 disk full) on every OS, so callers can log and compare them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::fileio {

// open-style flags, with the C runtime's values.
namespace open_flag {
inline constexpr std::uint32_t ReadOnly = 0x0000;
inline constexpr std::uint32_t WriteOnly = 0x0001;
inline constexpr std::uint32_t ReadWrite = 0x0002;
inline constexpr std::uint32_t AccessMask = 0x0003;
inline constexpr std::uint32_t Append = 0x0008;
inline constexpr std::uint32_t Random = 0x0010;
inline constexpr std::uint32_t Sequential = 0x0020;
inline constexpr std::uint32_t Temporary = 0x0040;  // delete on close
inline constexpr std::uint32_t NoInherit = 0x0080;
inline constexpr std::uint32_t Create = 0x0100;
inline constexpr std::uint32_t Truncate = 0x0200;
inline constexpr std::uint32_t Exclusive = 0x0400;
inline constexpr std::uint32_t ShortLived = 0x1000;
inline constexpr std::uint32_t Text = 0x4000;
inline constexpr std::uint32_t Binary = 0x8000;
}  // namespace open_flag

// Permission bits of `open`, with the C runtime's values.
namespace permission {
inline constexpr std::uint32_t Read = 0x0100;
inline constexpr std::uint32_t Write = 0x0080;
}  // namespace permission

// errno-style numbers used in reports.
namespace error_number {
inline constexpr int NotFound = 2;
inline constexpr int BadHandle = 9;
inline constexpr int AccessDenied = 13;
inline constexpr int Exists = 17;
inline constexpr int Invalid = 22;
inline constexpr int TooManyFiles = 24;
inline constexpr int TooLarge = 27;
inline constexpr int DiskFull = 28;
}  // namespace error_number

using Handle = std::intptr_t;
inline constexpr Handle InvalidHandle = -1;

class FileIo {
public:
    virtual ~FileIo() = default;

    virtual Handle open(const std::string& path, std::uint32_t flags, std::uint32_t permissions, int& err) = 0;
    // Reads until `count` bytes or end of file; returns the bytes read (0 at end) or -1.
    virtual std::int64_t read(Handle handle, void* buffer, std::uint32_t count, int& err) = 0;
    // Writes all `count` bytes; returns `count` or -1.
    virtual std::int64_t write(Handle handle, const void* buffer, std::uint32_t count, int& err) = 0;
    // origin 0 = start, 1 = current position, 2 = end; returns the new position or -1.
    virtual std::int64_t seek(Handle handle, std::int64_t distance, int origin, int& err) = 0;
    virtual int close(Handle handle, int& err) = 0;
    virtual int remove(const std::string& path, int& err) = 0;
    // A fresh, unused path for a temporary file; false when none could be made.
    virtual bool tempName(std::string& name, int& err) = 0;
    virtual void* alloc(std::size_t size) = 0;
    virtual void free(void* memory) = 0;
};

}  // namespace platform::fileio
