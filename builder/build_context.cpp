#include "builder/build_context.h"

#include "builder/paths.h"
#include "builder/trace.h"
#include "msidb/msi_exception.h"
#include "msidb/summary_information.h"
#include "msidb/tables.h"
#include "msidb/view.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

namespace quenlo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogFile = "quenlo.log";
constexpr const char* kCabinetFile = "media.cab";
constexpr const char* kCabinetStream = "media.cab";
constexpr const char* kCabinetReference = "#media.cab";
constexpr int kDiskId = 1;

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

// Makes room for the new package. Failures are not reported here: whatever
// stays in the way makes writing the package fail later.
void removeExisting(const std::string& path) {
    std::error_code error;
    fs::permissions(fs::path(path), fs::perms::owner_write, fs::perm_options::add, error);
    static_cast<void>(fs::remove(fs::path(path), error));
}

// The payload file must be there and readable before its row is written.
void requireReadableFile(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(fs::path(path), error);
    if (!fs::exists(status)) fail("Cannot find a file '" + path + "'");
    if (fs::is_directory(status)) fail("Cannot read a file '" + path + "': it is a directory");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) fail("Cannot read a file '" + path + "': " + std::strerror(errno));
    std::fclose(file);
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

void BuildContext::abandonPackage() noexcept {
    releaseCabinet();
    std::unique_ptr<msidb::Database> abandoned = std::move(m_database);
    if (!abandoned) return;
    try {
        abandoned->close();
    } catch (const std::exception&) {
        // The package is given up either way; a handle that would not close
        // leaves nothing to commit.
    }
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
    if (!isDirectory(m_targetFolder) && !createDirectoryWithParents(m_targetFolder)) {
        logLine("Cannot create " + m_targetFolder);
        fail("Cannot create output folder");
    }

    m_packageName = filename;
    m_outputPath = joinPath(m_targetFolder, m_packageName);
    logLine("Full output path " + m_outputPath);

    std::error_code error;
    if (fs::exists(fs::symlink_status(fs::path(m_outputPath), error))) {
        logLine("Path is exist. Try to remove");
        removeExisting(m_outputPath);
    }

    logLine("Create empty msi file");
    m_database = std::make_unique<msidb::Database>(m_outputPath, msidb::OpenMode::Create);

    const std::string templatePath = templatePackagePath(m_baseDir);
    logLine("Merge with " + templatePath);
    m_database->merge(templatePath);

    const std::string cabinetPath = joinPath(m_targetFolder, kCabinetFile);
    logLine("Create temp cab file: " + cabinetPath);
    m_cabinet = std::make_unique<MediaCabinet>(cabinetPath);
    cabinetStep([&] { m_cabinet->start(); });

    m_nextSequence = 1;
}

void BuildContext::addFile(const std::string& fileKey, const std::string& component, const std::string& fileName,
                           const std::string& sourcePath) {
    msidb::Database& package = database("addFile");
    requireReadableFile(sourcePath);
    std::error_code error;
    const auto size = fs::file_size(fs::path(sourcePath), error);

    msidb::FileRow row;
    row.setFile(fileKey);
    row.setComponent(component);
    row.setFileName(fileName);
    row.setFileSize(static_cast<int>(static_cast<std::uint32_t>(error ? 0 : size)));  // the low 32 bits
    row.setSequence(m_nextSequence);
    msidb::FileTable files(package);
    files.save(row);

    if (m_cabinet) {
        try {
            m_cabinet->add(sourcePath, fileKey);
        } catch (const CabinetFailure& failure) {
            // A row whose file is not in the cabinet would install nothing: take it out again.
            try {
                msidb::View view(package, files.findQuery(fileKey));
                msidb::Record written;
                if (view.fetch(written)) view.modify(written.handle(), MSIMODIFY_DELETE);
                view.close();
            } catch (const msidb::MsiException&) {
                // The cabinet failure below is what the caller needs to hear about.
            }
            fail(failure.what());
        }
    }
    ++m_nextSequence;
}

void BuildContext::embedCabinet() {
    cabinetStep([&] { m_cabinet->finish(); });
    msidb::Database& package = *m_database;
    msidb::StreamsTable(package).save(msidb::StreamRow(kCabinetStream, m_cabinet->path()));
    msidb::MediaTable(package).save(msidb::MediaRow(kDiskId, m_cabinet->fileCount(), "", kCabinetReference, "", ""));
    std::error_code error;
    static_cast<void>(fs::remove(fs::path(m_cabinet->path()), error));  // already embedded; a leftover is harmless
    releaseCabinet();
}

void BuildContext::flush() {
    if (m_cabinet && m_database) embedCabinet();
    releaseCabinet();
    if (!m_database) return;
    m_database->commit();
    // Once close is called the handle is gone whatever it reports.
    std::unique_ptr<msidb::Database> closing = std::move(m_database);
    closing->close();
}

void BuildContext::terminate() {
    releaseCabinet();
    std::unique_ptr<msidb::Database> abandoned = std::move(m_database);
    if (abandoned) abandoned->close();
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
    } texts[] = {{kTitle, title},       {kSubject, subject},       {kAuthor, author},
                 {kKeywords, keywords}, {kComments, comments},     {kTemplate, templateText},
                 {kRevisionNumber, revisionNumber}};
    for (const auto& [id, text] : texts)
        if (text != nullptr && *text != '\0') summary.setProperty(id, text);
    summary.setProperty(kPageCount, kMinimumInstallerVersion);
    summary.setProperty(kWordCount, kCompressedSource);
    summary.setProperty(kSecurity, kReadOnlyRecommended);
    summary.persist();
}

}  // namespace quenlo
