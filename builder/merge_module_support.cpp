#include "builder/merge_module_support.h"
#include "platform/files/file_system.h"
#include "platform/tempdir/temp_folder.h"

#include "builder/media_cabinet.h"

#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/tables.h"

#include <cinttypes>
#include <cstdio>
#include <cerrno>
#include <memory>
#include <random>
#include <vector>

namespace quenlo {

namespace pm = platform::merge;

namespace {

constexpr int kModuleLanguage = 1033;
constexpr const char* kTempPrefix = "mm";
constexpr std::size_t kMaxTempPath = 260;
constexpr const char* kFirstStream = "mmjre.cab";
constexpr int kFirstModuleDisk = 2;

std::string text(const char* s) { return s != nullptr ? s : ""; }

// A new, empty, uniquely named file in the system's temporary directory, removed again
// on every path.
class TempFile {
public:
    TempFile() {
        const std::string folder = platform::tempPath();
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 1000; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%04X.tmp", kTempPrefix, static_cast<unsigned>(random() & 0xFFFF));
            const std::string candidate = folder + name;
            if (candidate.size() >= kMaxTempPath) throw msidb::MsiException("Temporary directory path is too long");
            // "x": created here or not at all, so no other file is ever taken over.
            const int error = platform::files::createNewFile(candidate);
            if (error == 0) {
                m_path = candidate;
                return;
            }
            if (error != EEXIST)
                throw msidb::MsiException("Cannot create a temporary file in " + folder + ": " +
                                          platform::files::describeError(error));
        }
        throw msidb::MsiException("Cannot create a temporary file in " + folder);
    }
    ~TempFile() {
        // Nothing is left to report a failure to; the file is only scratch.
        static_cast<void>(platform::files::removeFile(m_path));
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The merge component for one merge. `close` ends it normally; a merger that is left
// by an error abandons the package uncommitted and swallows its own close failures,
// so the first error is the one reported.
class ModuleMerger {
public:
    ModuleMerger() { m_status = pm::createMergeEngine(m_merge); }
    virtual ~ModuleMerger() {
        if (!m_opened || !m_merge) return;
        (void)m_merge->closeModule();         // deliberately ignored: an error is already leaving
        (void)m_merge->closeDatabase(false);  // not committed: a failed merge must not reach the file
    }
    ModuleMerger(const ModuleMerger&) = delete;
    ModuleMerger& operator=(const ModuleMerger&) = delete;

    pm::HRESULT status() const { return m_status; }
    pm::MergeEngine& engine() { return *m_merge; }

    void open(const std::string& packagePath, const std::string& modulePath) {
        if (pm::failed(m_status)) return;
        m_opened = true;
        check(m_merge->openDatabase(packagePath));
        check(m_merge->openModule(modulePath, kModuleLanguage));
    }

    // Records `hr` as the status and raises it when it is a failure.
    void check(pm::HRESULT hr) {
        m_status = hr;
        if (pm::failed(hr)) throw ComError(hr, m_merge->errorDescription());
    }

    void close() {
        if (m_opened) {
            m_opened = false;  // whatever happens below, the destructor does not close again
            const pm::HRESULT module = m_merge->closeModule();
            const pm::HRESULT package = m_merge->closeDatabase(true);
            if (pm::failed(module)) throw ComError(module, m_merge->errorDescription());
            if (pm::failed(package)) throw ComError(package, m_merge->errorDescription());
        }
        m_merge.reset();
    }

private:
    pm::HRESULT m_status = pm::kSOk;
    std::unique_ptr<pm::MergeEngine> m_merge;
    bool m_opened = false;
};

void writeEmptyCabinet(const std::string& path) {
    try {
        MediaCabinet empty(path);
        empty.start();
        empty.finish();
        empty.release();
    } catch (const CabinetFailure& e) {
        throw msidb::MsiException(std::string("Cannot write an empty module cabinet: ") + e.what());
    }
}

ModuleMedium nextMedium(msidb::Database& package) {
    ModuleMedium medium{kFirstStream, kFirstModuleDisk};
    int moduleCabinets = 0;
    int highestDisk = kFirstModuleDisk - 1;
    for (auto& row : msidb::MediaTable(package).all()) {
        highestDisk = std::max(highestDisk, row.getInteger(1));
        const std::string cabinet = row.isNull(4) ? std::string() : row.getString(4);
        if (cabinet.rfind("#mmjre", 0) == 0) ++moduleCabinets;
    }
    if (moduleCabinets > 0) medium.streamName = "mmjre" + std::to_string(moduleCabinets + 1) + ".cab";
    medium.diskId = highestDisk + 1;
    return medium;
}

int highestFileSequence(msidb::Database& package) {
    int highest = 0;
    for (auto& row : msidb::FileTable(package).all()) {
        if (!row.isNull(8)) highest = std::max(highest, row.getInteger(8));
    }
    return highest;
}

}  // namespace

ComError::ComError(pm::HRESULT hr, const std::string& description)
    : std::runtime_error(comErrorMessage(hr, description)), m_code(hr) {}

std::string comErrorMessage(pm::HRESULT hr, const std::string& description) {
    std::string message = pm::systemMessage(hr);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    if (message.empty()) {
        const auto code = static_cast<std::uint32_t>(hr);
        char buffer[64];
        if (code > 0x80040200u && code <= 0x8004FFFFu) {
            std::snprintf(buffer, sizeof buffer, "IDispatch error #%d", static_cast<int>(code - 0x80040200u));
        } else {
            std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0" PRIX32, code);
        }
        message = buffer;
    }
    if (!description.empty()) message += ": " + description;
    return message;
}

void mergeModuleIntoPackage(const std::string& packagePath, const char* modulePath, const char* feature,
                            const char* redirectDir) {
    ModuleMerger merger;
    merger.open(packagePath, text(modulePath));
    if (merger.status() != pm::kSOk) {
        throw msidb::MsiException("Cannot initialize MergeMod.dll. Check MergeMod.dll is registered.");
    }
    merger.check(merger.engine().merge(text(feature), text(redirectDir)));

    const TempFile cabinet;
    bool extracted = true;
    if (merger.status() == pm::kSOk) {
        std::vector<std::string> files;
        const pm::HRESULT listed = merger.engine().moduleFiles(files);
        if (pm::failed(listed)) throw ComError(listed, merger.engine().errorDescription());
        if (files.empty()) {
            // The medium of a module without files still gets a real cabinet: an empty
            // stream under a Media row makes readers of the package fail.
            writeEmptyCabinet(cabinet.path());
        } else {
            const pm::HRESULT hr = merger.engine().extractCab(cabinet.path());
            if (pm::failed(hr)) throw ComError(hr, merger.engine().errorDescription());
            extracted = hr == pm::kSOk;
        }
    }
    merger.close();
    if (!extracted) return;

    msidb::Database package(packagePath, msidb::OpenMode::Direct);
    const ModuleMedium medium = nextMedium(package);
    msidb::StreamsTable(package).save(msidb::StreamRow(medium.streamName, cabinet.path()));
    const msidb::MediaRow media(medium.diskId, highestFileSequence(package), "", "#" + medium.streamName, "", "");
    msidb::MediaTable(package).save(media);
    // Committed here rather than by the destructor, which could not report a failure.
    package.commit();
    package.close();
}

}  // namespace quenlo
