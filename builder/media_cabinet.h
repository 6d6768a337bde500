#pragma once
// The build's one cabinet, "media.cab": payload files are streamed into it as their
// File rows are written, and it is finished when the package is flushed.

#include "cab/cabinet_hooks.h"
#include "cab/cabinet_parameters.h"
#include "cab/cabinet_writer.h"
#include "platform/fileio/system_file_io.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace quenlo {

// A cabinet operation failed; the message names the file and the cause.
class CabinetFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MediaCabinet {
public:
    struct Settings {
        // Largest cabinet; a package has exactly one, so a payload beyond it fails.
        std::uint32_t maxCabinetSize = 1000000000;
        std::string tempDirectory;  // empty: the system's temporary directory
        unsigned threads = 2;       // compression threads
    };

    explicit MediaCabinet(std::string path);
    MediaCabinet(std::string path, Settings settings);
    ~MediaCabinet();
    MediaCabinet(const MediaCabinet&) = delete;
    MediaCabinet& operator=(const MediaCabinet&) = delete;

    // Deletes any file at the path and creates the writer. Throws CabinetFailure.
    void start();
    // Appends the file's contents under `nameInCabinet` (the File key). Throws
    // CabinetFailure; a failed add does not count.
    void add(const std::string& sourcePath, const std::string& nameInCabinet);
    // Writes the cabinet file at the path. Throws CabinetFailure; a cabinet that could
    // not be finished is not left behind.
    void finish();
    // Destroys the writer and its temporary files; the cabinet file stays.
    void release() noexcept;

    // Files added successfully.
    std::int32_t fileCount() const { return m_fileCount; }
    const std::string& path() const { return m_path; }

private:
    class Hooks final : public cab::CabinetHooks {
    public:
        // Success without changes, as the builder never names a second cabinet; the
        // writer then refuses to write it over the first, and the wrapper explains.
        bool nextCabinet(cab::CabinetParameters& next, std::uint32_t estimatedSize) override;
        bool nextCabinetAsked = false;
    };

    std::string cause() const;

    std::string m_path;
    Settings m_settings;
    platform::fileio::SystemFileIo m_io;
    cab::CabinetParameters m_parameters;
    cab::CabinetError m_error;
    Hooks m_hooks;
    std::unique_ptr<cab::CabinetWriter> m_writer;
    std::int32_t m_fileCount = 0;
    bool m_finished = false;
};

}  // namespace quenlo
