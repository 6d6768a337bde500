/*
 * Implements the platform merge interface over the database layer. openDatabase opens the package
 * for a transaction. openModule opens a module read-only, checks its language and keeps its
 * schemas and identity. merge copies the module into the package once, and moduleFiles and
 * extractCab list or repack its files in the order moduleFileOrder gives. Each operation runs
 * through guarded, so failures come back as an HRESULT and a description instead of an exception.
 * Each call checks that what it needs is open and returns E_UNEXPECTED otherwise; only
 * closeDatabase(true) commits.
 */
#include "mergemod/merge_engine.h"

#include "builder/media_cabinet.h"
#include "mergemod/merge_failure.h"
#include "mergemod/module_cabinet.h"
#include "mergemod/package_merge.h"
#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "platform/cabinet_reader/cabinet_reader.h"

#include <filesystem>
#include <new>

namespace mergemod {

namespace pm = platform::merge;

namespace {

// Win32 code for a missing file, turned into an HRESULT below.
constexpr std::uint32_t kErrorFileNotFound = 2;

// Opens `path` in `mode`; a missing file and a file that is no package are told apart.
std::unique_ptr<msidb::Database> openFile(const std::string& path, msidb::OpenMode mode, const char* what) {
    std::error_code ec;
    // A failed check (ec set) also counts as not a regular file, so a path that cannot be examined
    // is reported as missing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw MergeFailure(pm::hresultFromWin32(kErrorFileNotFound),
                           std::string("the ") + what + " '" + path + "' does not exist");
    }
    try {
        return std::make_unique<msidb::Database>(path, mode);
    } catch (const msidb::MsiException& e) {
        // An exception without a code is given a fixed Win32 code, so this failure never maps to
        // success.
        throw MergeFailure(pm::hresultFromWin32(e.code() ? e.code() : 1627),
                           std::string("'") + path + "' is not a Windows Installer " + what + " (" + e.what() + ")");
    }
}

}  // namespace

MergeEngine::MergeEngine() = default;

MergeEngine::~MergeEngine() {
    // Whatever is still open is abandoned: only closeDatabase(true) commits. A failing
    // close has nobody left to tell and must not end the process from a destructor.
    for (auto* database : {m_module.get(), m_package.get()}) {
        if (database == nullptr) continue;
        try {
            database->close();
        } catch (const std::exception&) {
            // deliberately dropped: see above
        }
    }
}

// Clears the description first, so after a success errorDescription is empty. MergeFailure derives
// from runtime_error and must be caught before std::exception to keep its own HRESULT; an
// MsiException with code 0 becomes E_FAIL.
pm::HRESULT MergeEngine::guarded(const std::function<void()>& work) {
    m_description.clear();
    try {
        work();
        return pm::kSOk;
    } catch (const MergeFailure& e) {
        m_description = e.what();
        return e.hr();
    } catch (const msidb::MsiException& e) {
        m_description = e.what();
        return e.code() ? pm::hresultFromWin32(e.code()) : pm::kEFail;
    } catch (const std::bad_alloc&) {
        m_description = "out of memory";
        return pm::kEOutOfMemory;
    } catch (const std::exception& e) {  // cabinet reading and writing, file system
        m_description = e.what();
        return pm::kEFail;
    }
}

pm::HRESULT MergeEngine::openDatabase(const std::string& packagePath) {
    return guarded([&] {
        // Only one package at a time; the path is stored only after the open succeeds.
        if (m_package) throw MergeFailure(pm::kEUnexpected, "a package is open already");
        m_package = openFile(packagePath, msidb::OpenMode::Transact, "package");
        m_packagePath = packagePath;
    });
}

pm::HRESULT MergeEngine::openModule(const std::string& modulePath, int language) {
    return guarded([&] {
        if (m_module) throw MergeFailure(pm::kEUnexpected, "a module is open already");
        // The module stays in a local until every check passes, so a wrong language leaves the
        // engine's state unchanged.
        auto module = openFile(modulePath, msidb::OpenMode::ReadOnly, "module");
        auto schemas = readSchemas(*module);
        ModuleIdentity identity = readIdentity(*module, schemas, modulePath);
        // A module language of 0 accepts any requested language; e.g. module 1033 requested with
        // 1031 fails with E_INVALIDARG.
        if (identity.language != 0 && identity.language != language) {
            throw MergeFailure(pm::kEInvalidArg, "module " + identity.describe() + " is not available in language " +
                                                     std::to_string(language));
        }
        m_module = std::move(module);
        m_moduleSchemas = std::move(schemas);
        m_identity = std::move(identity);
        m_modulePath = modulePath;
        // A newly opened module may be merged once.
        m_merged = false;
    });
}

pm::HRESULT MergeEngine::merge(const std::string& feature, const std::string& redirectDir) {
    return guarded([&] {
        if (!m_package || !m_module) throw MergeFailure(pm::kEUnexpected, "merge needs an open package and module");
        // m_merged is set only after mergeModule returns, so a failed merge leaves the module
        // mergeable again.
        if (m_merged) throw MergeFailure(pm::kEUnexpected, "the module is merged already");
        mergeModule(*m_package, *m_module, m_identity, MergeRequest{feature, redirectDir});
        m_merged = true;
    });
}

pm::HRESULT MergeEngine::moduleFiles(std::vector<std::string>& fileKeys) {
    return guarded([&] {
        if (!m_module) throw MergeFailure(pm::kEUnexpected, "no module is open");
        // fileKeys is assigned only when moduleFileOrder succeeds.
        fileKeys = moduleFileOrder(*m_module, m_moduleSchemas);
    });
}

pm::HRESULT MergeEngine::extractCab(const std::string& cabinetPath) {
    return guarded([&] {
        if (!m_module) throw MergeFailure(pm::kEUnexpected, "no module is open");
        // The file order is computed again on each call, from the schemas read at openModule.
        repackModuleCabinet(*m_module, moduleFileOrder(*m_module, m_moduleSchemas), cabinetPath);
    });
}

pm::HRESULT MergeEngine::closeModule() {
    return guarded([&] {
        if (!m_module) throw MergeFailure(pm::kEUnexpected, "no module is open");
        // Moved out first, so no module counts as open even if close throws, and a new one can be
        // opened.
        auto module = std::move(m_module);
        module->close();
    });
}

pm::HRESULT MergeEngine::closeDatabase(bool commit) {
    return guarded([&] {
        if (!m_package) throw MergeFailure(pm::kEUnexpected, "no package is open");
        // If commit or close throws, no package stays open and the database object is destroyed as
        // the lambda ends.
        auto package = std::move(m_package);
        if (commit) package->commit();
        package->close();
    });
}

}  // namespace mergemod

namespace platform::merge {

// Only an allocation failure becomes an HRESULT; in that case `engine` is left unchanged.
HRESULT createMergeEngine(std::unique_ptr<MergeEngine>& engine) {
    try {
        engine = std::make_unique<mergemod::MergeEngine>();
        return kSOk;
    } catch (const std::bad_alloc&) {
        return kEOutOfMemory;
    }
}

}  // namespace platform::merge
