// The state of the package being built: the open package, where it goes, and
// the build log. One context serves the whole process (see builder_state.h).
#pragma once

#include "builder/media_cabinet.h"
#include "common/file_logger.h"
#include "msidb/database.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quenlo {

class BuildContext {
public:
    // A non-zero creation level makes the context keep its log in
    // "quenlo.log" in the current directory, opened at once.
    explicit BuildContext(std::int32_t creationLevel);
    // Abandons an open package without committing it.
    virtual ~BuildContext();

    BuildContext(const BuildContext&) = delete;
    BuildContext& operator=(const BuildContext&) = delete;

    // Starts a new package `filename` in `targetFolder` from the template
    // beneath `basedir`. A package still open from an earlier init is
    // abandoned first. Contexts created at level 8 or above open nothing.
    // nullptr stands for an argument that did not arrive; all are required,
    // but an empty folder or file name is used as it is.
    void init(const char* basedir, const char* targetFolder, const char* filename);
    // Writes the File row of the payload file at `sourcePath` with the next
    // sequence number and streams the file into the package's cabinet under
    // `fileKey`. The number is used up only when both succeed.
    void addFile(const std::string& fileKey, const std::string& component, const std::string& fileName,
                 const std::string& sourcePath);
    // Embeds the finished cabinet and its Media row, then commits and closes
    // the package; nothing happens without one. On failure the package stays
    // open and uncommitted.
    void flush();
    // Abandons the package without committing it; nothing happens without one.
    void terminate();

    // Sets each present text (nullptr or empty leaves the property as it is)
    // and the fixed minimum installer version, source flags and security.
    void setSummaryInfo(const char* title, const char* subject, const char* author, const char* keywords,
                        const char* comments, const char* templateText, const char* revisionNumber);

    bool hasPackage() const { return m_database != nullptr; }
    // The open package; `operation` names the caller in the error raised
    // when there is none.
    msidb::Database& database(const char* operation);

    FileLogger& log() { return m_log; }
    std::int32_t creationLevel() const { return m_creationLevel; }
    const std::string& baseDir() const { return m_baseDir; }
    const std::string& targetFolder() const { return m_targetFolder; }
    const std::string& packageName() const { return m_packageName; }
    const std::string& outputPath() const { return m_outputPath; }
    std::int32_t nextSequence() const { return m_nextSequence; }
    void setNextSequence(std::int32_t sequence) { m_nextSequence = sequence; }
    bool javaSupportAdded() const { return m_javaSupportAdded; }
    void setJavaSupportAdded(bool added) { m_javaSupportAdded = added; }

private:
    void abandonPackage() noexcept;
    void releaseCabinet() noexcept;
    void embedCabinet();
    void logLine(const std::string& text) { m_log.log(text.c_str()); }

    std::unique_ptr<msidb::Database> m_database;
    std::unique_ptr<MediaCabinet> m_cabinet;
    std::string m_baseDir;
    std::string m_targetFolder;
    std::string m_packageName;
    std::string m_outputPath;
    std::int32_t m_nextSequence = 1;
    std::int32_t m_creationLevel;
    bool m_javaSupportAdded = false;
    FileLogger m_log;
};

}  // namespace quenlo
