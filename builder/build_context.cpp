#include "builder/build_context.h"

#include "builder/paths.h"
#include "platform/files/file_system.h"
#include "builder/trace.h"
#include "msidb/msi_exception.h"
#include "msidb/summary_information.h"
#include "msidb/tables.h"
#include "msidb/view.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace quenlo {
namespace {

namespace files = platform::files;

constexpr const char* kLogFile = "quenlo.log";
constexpr const char* kCabinetFile = "media.cab";
constexpr const char* kCabinetStream = "media.cab";
constexpr const char* kCabinetReference = "#media.cab";
constexpr const char* kStagingPrefix = ".quenlo-";
constexpr const char* kStagedPackage = "package.msi";
constexpr int kDiskId = 1;
// What libmsi adds to the name of a package it commits (its temporary files beside it).
constexpr std::size_t kCommitNameReserve = 32;

// Summary information property ids.
constexpr unsigned kTitle = 2;
constexpr unsigned kSubject = 3;
constexpr unsigned kAuthor = 4;
constexpr unsigned kKeywords = 5;
constexpr unsigned kComments = 6;
constexpr unsigned kTemplate = 7;
constexpr unsigned kRevisionNumber = 9;
constexpr unsigned kPageCount = 14;  // minimum installer version
constexpr unsigned kWordCount = 15;  // source image flags
constexpr unsigned kSecurity = 19;

constexpr int kMinimumInstallerVersion = 110;
constexpr int kCompressedSource = 2;
constexpr int kReadOnlyRecommended = 2;

[[noreturn]] void fail(const std::string& message) { throw msidb::MsiException(message, 0); }

void require(const char* value, const char* name) {
    if (value == nullptr) fail(std::string("init: ") + name + " is missing");
}

// Paths the system cannot hold are refused here, with the path in the message;
// the database library would overrun its buffers on them.
void requireHoldablePath(const std::string& folder, const std::string& name) {
    const std::string path = joinPath(folder, name);
    const std::size_t staged = joinPath(folder, std::string(kStagingPrefix) + "XXXXXX").size() + 1 +
                               std::string(kStagedPackage).size() + kCommitNameReserve;
    if (std::max(path.size(), staged) > files::maxPathLength())
        fail("Cannot create the package '" + path + "': the path is longer than the system allows (" +
             std::to_string(files::maxPathLength()) + " bytes)");
    if (name.size() > files::maxNameLength(folder))
        fail("Cannot create the package '" + path + "': the file name is longer than the system allows (" +
             std::to_string(files::maxNameLength(folder)) + " bytes)");
}

// The payload file must be a regular file (links followed) that can be read
// before its row is written; its type is known before it is opened, so a FIFO
// or a device is never opened at all.
std::uint64_t requireReadableFile(const std::string& path) {
    const files::Entry entry = files::lookUp(path);
    if (entry.kind == files::EntryKind::Missing) {
        if (entry.error == 0) fail("Cannot find a file '" + path + "'");
        fail("Cannot read a file '" + path + "': " + files::describeError(entry.error));
    }
    if (entry.kind == files::EntryKind::Directory) fail("Cannot read a file '" + path + "': it is a directory");
    if (entry.kind != files::EntryKind::Regular) fail("Cannot read a file '" + path + "': it is not a regular file");
    if (const int error = files::checkReadable(path); error != 0)
        fail("Cannot read a file '" + path + "': " + files::describeError(error));
    return entry.size;
}

// The File row that `key` has now, if any, to be put back when the new one must go.
std::optional<msidb::Record> currentFileRow(msidb::Database& package, msidb::FileTable& files, const std::string& key) {
    msidb::View view(package, files.findQuery(key));
    const MSIHANDLE fetched = view.fetch();
    view.close();
    if (fetched == 0) return std::nullopt;
    return msidb::Record(fetched);
}

// Puts the File table back as it was before a row for `key` was written.
void restoreFileRow(msidb::Database& package, msidb::FileTable& files, const std::string& key,
                    const std::optional<msidb::Record>& previous) {
    if (previous) {
        files.save(*previous);  // insert-or-replace puts the earlier values back
        return;
    }
    msidb::View view(package, files.findQuery(key));
    msidb::Record written;
    if (view.fetch(written)) view.modify(written.handle(), MSIMODIFY_DELETE);
    view.close();
}

// Cabinet failures reach Java like every other failure of the builder.
template <class Step>
void cabinetStep(Step&& step) {
    try {
        step();
    } catch (const CabinetFailure& failure) {
        fail(failure.what());
    }
}

}  // namespace

BuildContext::BuildContext(std::int32_t creationLevel) : m_creationLevel(creationLevel) {
    if (m_creationLevel != 0) m_log.open((std::string(".") + kPathSeparator + kLogFile).c_str());
}

BuildContext::~BuildContext() { abandonPackage(); }

void BuildContext::releaseCabinet() noexcept {
    if (m_cabinet) m_cabinet->release();  // its temporary files go with it
    m_cabinet.reset();
}

void BuildContext::removeStaging() noexcept {
    files::removeTree(m_stagingFolder);
    m_stagingFolder.clear();
    m_stagedPackage.clear();
}

void BuildContext::abandonPackage() noexcept {
    releaseCabinet();
    std::unique_ptr<msidb::Database> abandoned = std::move(m_database);
    if (abandoned) {
        try {
            abandoned->close();
        } catch (const std::exception&) {
            // The package is given up either way; a handle that would not close
            // leaves nothing to commit.
        }
    }
    removeStaging();
}

void BuildContext::releaseAtExit() noexcept {
    releaseCabinet();
    // The database handle is left to the process's end: closing it would call
    // into a database layer that may already be torn down. Its staged file goes.
    static_cast<void>(m_database.release());
    removeStaging();
}

void BuildContext::init(const char* basedir, const char* targetFolder, const char* filename) {
    m_javaSupportAdded = false;
    abandonPackage();
    if (m_creationLevel >= 8) return;
    trace("basedir=%s targetFolder=%s filename=%s\n", traced(basedir), traced(targetFolder), traced(filename));
    require(basedir, "basedir");
    require(targetFolder, "targetFolder");
    require(filename, "filename");

    m_baseDir = basedir;
    m_targetFolder = targetFolder;
    if (m_targetFolder.size() > files::maxPathLength()) {
        logLine("Cannot create " + m_targetFolder);
        fail("Cannot create output folder");
    }
    if (!isDirectory(m_targetFolder) && !createDirectoryWithParents(m_targetFolder)) {
        logLine("Cannot create " + m_targetFolder);
        fail("Cannot create output folder");
    }

    m_packageName = filename;
    m_outputPath = joinPath(m_targetFolder, m_packageName);
    logLine("Full output path " + m_outputPath);
    requireHoldablePath(m_targetFolder, m_packageName);

    // What is at the output path now is replaced only when flush has the new package ready.
    if (files::lookUpLink(m_outputPath).kind != files::EntryKind::Missing) logLine("Path is exist. Try to remove");

    int error = 0;
    m_stagingFolder = files::makePrivateDirectory(m_targetFolder, kStagingPrefix, error);
    if (m_stagingFolder.empty())
        fail("Cannot create the package '" + m_outputPath + "': no staging folder beside it (" +
             files::describeError(error) + ")");
    m_stagedPackage = joinPath(m_stagingFolder, kStagedPackage);

    logLine("Create empty msi file");
    m_database = std::make_unique<msidb::Database>(m_stagedPackage, msidb::OpenMode::Create);

    const std::string templatePath = templatePackagePath(m_baseDir);
    logLine("Merge with " + templatePath);
    m_database->merge(templatePath);

    m_fileKeys.clear();
    msidb::View keys(*m_database, "SELECT `File` FROM `File`");
    for (msidb::Record key; keys.fetch(key);) m_fileKeys.insert(key.getString(1));
    keys.close();

    const std::string cabinetPath = joinPath(m_stagingFolder, kCabinetFile);
    logLine("Create temp cab file: " + cabinetPath);
    m_cabinet = std::make_unique<MediaCabinet>(cabinetPath);
    cabinetStep([&] { m_cabinet->start(); });

    m_nextSequence = 1;
}

void BuildContext::addFile(const std::string& fileKey, const std::string& component, const std::string& fileName,
                           const std::string& sourcePath) {
    msidb::Database& package = database("addFile");
    const std::uint64_t size = requireReadableFile(sourcePath);

    msidb::FileRow row;
    row.setFile(fileKey);
    row.setComponent(component);
    row.setFileName(fileName);
    row.setFileSize(static_cast<int>(static_cast<std::uint32_t>(size)));  // the low 32 bits
    row.setSequence(m_nextSequence);
    msidb::FileTable files(package);
    const std::optional<msidb::Record> previous =
        m_fileKeys.count(fileKey) != 0 ? currentFileRow(package, files, fileKey) : std::nullopt;
    files.save(row);

    if (m_cabinet) {
        try {
            m_cabinet->add(sourcePath, fileKey);
        } catch (const CabinetFailure& failure) {
            // A row whose file is not in the cabinet would install nothing.
            try {
                restoreFileRow(package, files, fileKey, previous);
            } catch (const msidb::MsiException& restoreFailure) {
                fail(std::string(failure.what()) + "; the File row of '" + fileKey +
                     "' could not be put back: " + restoreFailure.what());
            }
            fail(failure.what());
        }
    }
    m_fileKeys.insert(fileKey);
    ++m_nextSequence;
}

void BuildContext::embedCabinet() {
    cabinetStep([&] { m_cabinet->finish(); });
    msidb::Database& package = *m_database;
    msidb::StreamsTable(package).save(msidb::StreamRow(kCabinetStream, m_cabinet->path()));
    msidb::MediaTable(package).save(msidb::MediaRow(kDiskId, m_cabinet->fileCount(), "", kCabinetReference, "", ""));
    // Already embedded; a leftover would go with the staging folder anyway.
    static_cast<void>(files::removeFile(m_cabinet->path()));
    releaseCabinet();
}

// The committed package must really be there: the database library has been
// seen to report success while its own rename failed.
void BuildContext::publishPackage() {
    const files::Entry staged = files::lookUp(m_stagedPackage);
    std::string problem;
    if (staged.kind != files::EntryKind::Regular || staged.size == 0) {
        problem = "the committed package was not written";
    } else if (const int error = files::replace(m_stagedPackage, m_outputPath); error != 0) {
        problem = files::describeError(error);
    }
    removeStaging();
    if (!problem.empty()) {
        logLine("Cannot write " + m_outputPath + ": " + problem);
        fail("Cannot write the package '" + m_outputPath + "': " + problem);
    }
}

void BuildContext::flush() {
    if (m_cabinet && m_database) embedCabinet();
    releaseCabinet();
    if (!m_database) return;
    m_database->commit();
    // Once close is called the handle is gone whatever it reports.
    std::unique_ptr<msidb::Database> closing = std::move(m_database);
    try {
        closing->close();
    } catch (...) {
        removeStaging();
        throw;
    }
    publishPackage();
}

void BuildContext::terminate() {
    releaseCabinet();
    std::unique_ptr<msidb::Database> abandoned = std::move(m_database);
    try {
        if (abandoned) abandoned->close();
    } catch (...) {
        removeStaging();
        throw;
    }
    removeStaging();
}

msidb::Database& BuildContext::database(const char* operation) {
    if (!m_database) fail(std::string(operation) + ": no package is open");
    return *m_database;
}

void BuildContext::setSummaryInfo(const char* title, const char* subject, const char* author, const char* keywords,
                                  const char* comments, const char* templateText, const char* revisionNumber) {
    trace("setSummaryInfo()\n");
    msidb::SummaryInformation summary(database("setSummaryInfo"));
    const struct {
        unsigned id;
        const char* text;
    } texts[] = {{kTitle, title},
                 {kSubject, subject},
                 {kAuthor, author},
                 {kKeywords, keywords},
                 {kComments, comments},
                 {kTemplate, templateText},
                 {kRevisionNumber, revisionNumber}};
    for (const auto& [id, text] : texts)
        if (text != nullptr && *text != '\0') summary.setProperty(id, text);
    summary.setProperty(kPageCount, kMinimumInstallerVersion);
    summary.setProperty(kWordCount, kCompressedSource);
    summary.setProperty(kSecurity, kReadOnlyRecommended);
    summary.persist();
}

}  // namespace quenlo
