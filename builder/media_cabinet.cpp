/*
 * Wraps a cab::CabinetWriter that writes one cabinet at a fixed path. start resets the parameters,
 * hooks and file count and creates a new writer. add and finish first check that a writer exists
 * and is not finished; when the writer itself fails, they build their message from cause().
 * release drops the writer; the destructor and every start call it, so one object can start a
 * cabinet again.
 */
#include "builder/media_cabinet.h"

#include <utility>

namespace quenlo {

namespace fio = platform::fileio;

MediaCabinet::MediaCabinet(std::string path) : MediaCabinet(std::move(path), Settings{}) {}

MediaCabinet::MediaCabinet(std::string path, Settings settings)
    : m_path(std::move(path)), m_settings(std::move(settings)), m_io(m_settings.tempDirectory) {}

MediaCabinet::~MediaCabinet() { release(); }

bool MediaCabinet::Hooks::nextCabinet(cab::CabinetParameters&, std::uint32_t) {
    nextCabinetAsked = true;
    return true;
}

// A request for a next cabinet means the payload outgrew the single cabinet, which explains the
// failure better than the writer's own error. Without a writer, the error from its failed creation
// is described.
std::string MediaCabinet::cause() const {
    if (m_hooks.nextCabinetAsked) {
        return "the payload does not fit in one cabinet (at most " + std::to_string(m_settings.maxCabinetSize) +
               " bytes and 65535 files)";
    }
    return cab::describe(m_writer ? m_writer->error() : m_error);
}

void MediaCabinet::start() {
    release();
    int err = 0;
    // Usually there is no earlier cabinet; one that cannot be deleted makes writing
    // the new one fail, which finish() reports.
    (void)m_io.remove(m_path, err);

    m_parameters = cab::CabinetParameters{};
    m_parameters.maxCabinetSize = m_settings.maxCabinetSize;
    m_parameters.folderThreshold = 1000000000;
    m_parameters.cabinetPath = m_path;  // the whole path; the cabinet name stays empty
    m_hooks = Hooks{};
    m_fileCount = 0;
    m_finished = false;
    cab::WriterOptions options;
    options.threads = m_settings.threads;
    m_writer = cab::CabinetWriter::create(m_error, m_parameters, m_io, options);
    if (!m_writer) throw CabinetFailure("Cannot create the cabinet '" + m_path + "': " + cab::describe(m_error));
}

void MediaCabinet::add(const std::string& sourcePath, const std::string& nameInCabinet) {
    const std::string failure = "Cannot add file '" + sourcePath + "' to the cabinet: ";
    if (!m_writer) throw CabinetFailure(failure + "the cabinet was not started");
    if (m_finished) throw CabinetFailure(failure + "the cabinet is already finished");
    // Names must be 1 to 255 bytes; a 256-byte key, for example, is refused before the writer sees
    // it.
    if (nameInCabinet.empty() || nameInCabinet.size() > 255)
        throw CabinetFailure(failure + "the name in the cabinet '" + nameInCabinet +
                             "' is empty or longer than 255 bytes");
    if (!m_writer->addFile(sourcePath, nameInCabinet, false, cab::compression::Mszip, m_hooks))
        throw CabinetFailure(failure + cause());
    ++m_fileCount;
}

void MediaCabinet::finish() {
    const std::string failure = "Cannot write the cabinet '" + m_path + "': ";
    if (!m_writer) throw CabinetFailure(failure + "the cabinet was not started");
    if (m_finished) throw CabinetFailure(failure + "the cabinet is already finished");
    // m_finished is set only when the flush succeeds; from then on both add and finish refuse.
    if (!m_writer->flushCabinet(false, m_hooks)) throw CabinetFailure(failure + cause());
    m_finished = true;
}

void MediaCabinet::release() noexcept { m_writer.reset(); }

}  // namespace quenlo
