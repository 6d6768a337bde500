// The file system as the builder and the log writer see it: looking entries up,
// creating and removing folders, replacing files, private staging folders and
// append-only text files.
//
// Text contract: paths are byte strings handed to the system unchanged. On
// POSIX they are UTF-8 (the Java side's text after the database layer's
// conversion); a Windows implementation takes them as UTF-8 too and converts
// to UTF-16 at this boundary. Error numbers are the C library's errno values.
#pragma once

#include <cstdint>
#include <string>

namespace platform::files {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

enum class EntryKind { Missing, Regular, Directory, Other };

struct Entry {
    EntryKind kind = EntryKind::Missing;
    std::uint64_t size = 0;  // regular files only
    int error = 0;           // why the lookup failed, when it did for a reason other than absence
};

// The entry at `path`, with symbolic links followed.
Entry lookUp(const std::string& path) noexcept;
// The entry at `path` itself: a symbolic link is Other.
Entry lookUpLink(const std::string& path) noexcept;

// Opens a regular file for reading without blocking and closes it again: tells
// whether its contents can be read. 0, or the errno value of the failure.
int checkReadable(const std::string& path) noexcept;

// Whether both paths name the same existing entry (links followed); when either
// does not exist, whether the paths are the same text.
bool sameEntry(const std::string& first, const std::string& second) noexcept;

// Creates an empty file that did not exist before: 0, EEXIST when something is
// there already, or the errno value of another failure.
int createNewFile(const std::string& path) noexcept;

// 0, or the errno value of the failure; an existing folder is EEXIST.
int createDirectory(const std::string& path) noexcept;
int removeFile(const std::string& path) noexcept;
// Removes a folder and everything in it; symbolic links inside are removed, never followed.
void removeTree(const std::string& path) noexcept;

// Puts `from` in the place of `to` in one step: whatever `to` was (a file, a
// symbolic link) is replaced itself, never written through. Both lie on one file system.
int replace(const std::string& from, const std::string& to) noexcept;

// Creates a new folder "<parent><separator><prefix>XXXXXX" that no one else
// uses; its path, or empty with `error` set.
std::string makePrivateDirectory(const std::string& parent, const std::string& prefix, int& error) noexcept;

// The longest path the system accepts, in bytes, without its terminating zero.
std::size_t maxPathLength() noexcept;
// The longest name of one entry in `folder`, in bytes.
std::size_t maxNameLength(const std::string& folder) noexcept;

// The system's text for an errno value.
std::string describeError(int error);

// A file that receives bytes at its end, for logs: created or truncated by open.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Closes an earlier file first. 0, or the errno value of the failure.
    int open(const std::string& path) noexcept;
    bool isOpen() const noexcept { return m_descriptor >= 0; }
    // Writes all of `size` bytes; false once a write failed (later writes are dropped).
    bool write(const char* data, std::size_t size) noexcept;
    void close() noexcept;

private:
    int m_descriptor = -1;
    bool m_failed = false;
};

}  // namespace platform::files
