// Opening, committing, closing and viewing databases.
#include "platform/msi/handle_table.h"
#include "platform/msi/result_codes.h"
#include "platform/msi/sql_shape.h"
#include "platform/msi/text_codec.h"

#include <glib.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <unistd.h>

using namespace msi_standin;

namespace {

// Persist modes arrive as small integers in the place of a path.
constexpr std::uintptr_t kLargestPersistMode = 4;

// Whether a commit can put a file at `path`: libmsi writes a temporary file
// beside it and renames it, and reports success even when the rename fails.
bool canWrite(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) parent = ".";
    std::error_code error;
    return std::filesystem::is_directory(parent, error) && access(parent.c_str(), W_OK) == 0 &&
           !std::filesystem::is_directory(path, error);
}

}  // namespace

extern "C" UINT MsiOpenDatabaseA(LPCSTR szDatabasePath, LPCSTR szPersist, MSIHANDLE* phDatabase) {
    ApiLock lock;
    if (!szDatabasePath || !phDatabase) return ERROR_INVALID_PARAMETER;
    *phDatabase = 0;
    const auto path = toStandardUtf8(szDatabasePath);
    if (!path || path->empty()) return ERROR_INVALID_PARAMETER;

    const auto persist = reinterpret_cast<std::uintptr_t>(szPersist);
    std::string outputPath;
    guint flags = 0;
    // libmsi's own direct mode deletes the file when it is dropped without a
    // commit; its transaction mode gives Windows Installer's behaviour for
    // every writable mode: changes reach the file on commit, and a database
    // dropped without commit leaves an existing file as it was.
    if (persist > kLargestPersistMode) {
        const auto converted = toStandardUtf8(szPersist);
        if (!converted || converted->empty()) return ERROR_INVALID_PARAMETER;
        outputPath = *converted;
        flags = LIBMSI_DB_FLAGS_TRANSACT;
    } else if (persist == 0) {
        flags = LIBMSI_DB_FLAGS_READONLY;
    } else if (persist == 1 || persist == 2) {
        flags = LIBMSI_DB_FLAGS_TRANSACT;
    } else {
        flags = LIBMSI_DB_FLAGS_CREATE | LIBMSI_DB_FLAGS_TRANSACT;
        if (!canWrite(*path)) return ERROR_CREATE_FAILED;
    }
    if (!(flags & LIBMSI_DB_FLAGS_CREATE)) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(*path, error)) return ERROR_OPEN_FAILED;
    }

    GError* error = nullptr;
    GRef<LibmsiDatabase> db(
        libmsi_database_new(path->c_str(), flags, outputPath.empty() ? nullptr : outputPath.c_str(), &error));
    if (!db) return takeResult(error, ERROR_OPEN_FAILED);
    g_clear_error(&error);

    auto object = std::make_shared<DatabaseObject>();
    object->db = std::move(db);
    object->readOnly = (flags & LIBMSI_DB_FLAGS_READONLY) != 0;
    object->path = outputPath.empty() ? *path : outputPath;
    *phDatabase = HandleTable::instance().add(object);
    return ERROR_SUCCESS;
}

extern "C" UINT MsiDatabaseCommit(MSIHANDLE hDatabase) {
    ApiLock lock;
    const auto database = HandleTable::instance().get<DatabaseObject>(hDatabase);
    if (!database) return ERROR_INVALID_HANDLE;
    if (database->readOnly) return ERROR_SUCCESS;  // nothing can have changed
    // Refused before libmsi starts: its commit would lose the changes and say it succeeded.
    if (!canWrite(database->path)) return ERROR_CREATE_FAILED;

    // libmsi's commit closes and reopens the database, freeing the queries
    // that are open on it. Release ours first; views re-run their query on
    // next use (see MsiViewFetch).
    for (auto& weak : database->views) {
        if (auto view = weak.lock()) view->query.reset();
    }
    std::erase_if(database->views, [](const auto& weak) { return weak.expired(); });
    database->forgetTables();
    ++database->generation;

    GError* error = nullptr;
    if (!libmsi_database_commit(database->db.get(), &error)) return takeResult(error);
    return ERROR_SUCCESS;
}

extern "C" UINT MsiCloseHandle(MSIHANDLE hAny) {
    ApiLock lock;
    return HandleTable::instance().remove(hAny) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Windows counts the handles of the calling thread; the stand-in's table is the
// process's, which is what a leak check at the end of a test wants to see.
extern "C" UINT MsiCloseAllHandles() {
    ApiLock lock;
    return static_cast<UINT>(HandleTable::instance().removeAll());
}

extern "C" UINT MsiDatabaseOpenViewA(MSIHANDLE hDatabase, LPCSTR szQuery, MSIHANDLE* phView) {
    ApiLock lock;
    if (!phView) return ERROR_INVALID_PARAMETER;
    *phView = 0;
    const auto database = HandleTable::instance().get<DatabaseObject>(hDatabase);
    if (!database) return ERROR_INVALID_HANDLE;
    if (!szQuery) return ERROR_INVALID_PARAMETER;
    const auto sql = toStandardUtf8(szQuery);
    if (!sql) return ERROR_BAD_QUERY_SYNTAX;

    GError* error = nullptr;
    GRef<LibmsiQuery> query(libmsi_query_new(database->db.get(), sql->c_str(), &error));
    if (!query) return takeResult(error, ERROR_BAD_QUERY_SYNTAX);
    g_clear_error(&error);

    auto view = std::make_shared<ViewObject>();
    view->database = database;
    view->sql = *sql;
    view->table = selectAllTable(*sql);
    view->writes = statementWrites(*sql);
    view->query = std::move(query);
    view->generation = database->generation;
    database->views.push_back(view);
    *phView = HandleTable::instance().add(view);
    return ERROR_SUCCESS;
}
