// The state of the package being built: the open package, where it goes, and
// the build log. One context serves the whole process (see builder_state.h).
//
// The package and its cabinet are written in a private staging folder beside
// the target ("<targetFolder>/.quenlo-XXXXXX"): a package that already exists
// at the output path stays untouched until flush puts the finished package in
// its place in one step, so a build that fails leaves the user's files as
// they were and no half-written package; a user's own "media.cab" is never
// touched, and two builds into one folder never share a cabinet.
#pragma once

#include "builder/media_cabinet.h"
#include "common/file_logger.h"
#include "msidb/database.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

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
    // A path the system cannot hold is refused before anything is created.
    // nullptr stands for an argument that did not arrive; all are required,
    // but an empty folder or file name is used as it is.
    void init(const char* basedir, const char* targetFolder, const char* filename);
    // Writes the File row of the payload file at `sourcePath` with the next
    // sequence number and streams the file into the package's cabinet under
    // `fileKey`. The number is used up only when both succeed; when the cabinet
    // refuses the file, the File table is put back exactly as it was. Only a
    // regular file (links followed) is accepted, and it is never opened before
    // its type is known.
    void addFile(const std::string& fileKey, const std::string& component, const std::string& fileName,
                 const std::string& sourcePath);
    // Embeds the finished cabinet and its Media row, commits and closes the
    // package and puts it at the output path; nothing happens without one.
    // Either the package is in place or this raises. A failure before the
    // commit leaves the package open and uncommitted; a failure after it
    // (the package could not be put in place) leaves no package open and no
    // staged files.
    void flush();
    // Abandons the package without committing it; nothing happens without one.
    void terminate();

    // For the end of the process: removes the staged package and the cabinet's
    // temporary files, without a single database call (the database layer may be
    // gone already). Only destruction may follow, which finishes the log.
    void releaseAtExit() noexcept;

    // Sets each present text (nullptr or empty leaves the property as it is)
    // and the fixed minimum installer version, source flags and security.
    void setSummaryInfo(const char* title, const char* subject, const char* author, const char* keywords,
                        const char* comments, const char* templateText, const char* revisionNumber);

    bool hasPackage() const { return m_database != nullptr; }
    // The open package; `operation` names the caller in the error raised
    // when there is none.
    msidb::Database& database(const char* operation);

    logging::FileLogger& log() { return m_log; }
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
    void removeStaging() noexcept;
    void embedCabinet();
    void publishPackage();
    void logLine(const std::string& text) { m_log.log(text.c_str()); }

    std::unique_ptr<msidb::Database> m_database;
    std::unique_ptr<MediaCabinet> m_cabinet;
    std::string m_baseDir;
    std::string m_targetFolder;
    std::string m_packageName;
    std::string m_outputPath;
    std::string m_stagingFolder;  // private folder of the package being built; empty when none
    std::string m_stagedPackage;
    std::int32_t m_nextSequence = 1;
    // Keys of the package's File rows: only a key already there needs its row read
    // back before it is replaced (a lookup by key is a scan of the table).
    std::unordered_set<std::string> m_fileKeys;
    std::int32_t m_creationLevel;
    bool m_javaSupportAdded = false;
    logging::FileLogger m_log;
};

}  // namespace quenlo
