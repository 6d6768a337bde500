#pragma once
// The operating system's files behind the FileIo interface.

#include "platform/fileio/file_io.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::fileio {

class SystemFileIo final : public FileIo {
public:
    // Temporary names are made in `tempDirectory`, or in the system's temporary
    // directory when it is empty.
    explicit SystemFileIo(std::string tempDirectory = {});
    ~SystemFileIo() override;
    SystemFileIo(const SystemFileIo&) = delete;
    SystemFileIo& operator=(const SystemFileIo&) = delete;

    Handle open(const std::string& path, std::uint32_t flags, std::uint32_t permissions, int& err) override;
    std::int64_t read(Handle handle, void* buffer, std::uint32_t count, int& err) override;
    std::int64_t write(Handle handle, const void* buffer, std::uint32_t count, int& err) override;
    std::int64_t seek(Handle handle, std::int64_t distance, int origin, int& err) override;
    int close(Handle handle, int& err) override;
    int remove(const std::string& path, int& err) override;
    bool tempName(std::string& name, int& err) override;
    void* alloc(std::size_t size) override;
    void free(void* memory) override;

    // The directory tempName uses.
    std::string tempDirectory() const;

private:
    std::string m_tempDirectory;
    // Files opened with delete-on-close, removed when their handle is closed.
    std::mutex m_lock;
    std::unordered_map<Handle, std::string> m_deleteOnClose;
};

}  // namespace platform::fileio
