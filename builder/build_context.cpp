#include "builder/build_context.h"

#include "builder/paths.h"
#include "builder/trace.h"
#include "msidb/msi_exception.h"
#include "msidb/summary_information.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace quenlo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogFile = "quenlo.log";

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

}  // namespace

BuildContext::BuildContext(std::int32_t creationLevel) : m_creationLevel(creationLevel) {
    if (m_creationLevel != 0) m_log.open((std::string(".") + kPathSeparator + kLogFile).c_str());
}

BuildContext::~BuildContext() { abandonPackage(); }

void BuildContext::abandonPackage() noexcept {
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

    m_nextSequence = 1;
}

void BuildContext::flush() {
    if (!m_database) return;
    m_database->commit();
    // Once close is called the handle is gone whatever it reports.
    std::unique_ptr<msidb::Database> closing = std::move(m_database);
    closing->close();
}

void BuildContext::terminate() {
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
