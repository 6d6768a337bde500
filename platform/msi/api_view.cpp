// Executing views, fetching rows, and insert-or-replace through a view.
#include "platform/msi/handle_table.h"
#include "platform/msi/last_error.h"
#include "platform/msi/result_codes.h"
#include "platform/msi/table_access.h"
#include "platform/msi/text_codec.h"

#include <cstring>

using namespace msi_standin;

namespace {

UINT runQuery(ViewObject& view) {
    GError* error = nullptr;
    if (!view.query) {
        view.query.reset(libmsi_query_new(view.database->db.get(), view.sql.c_str(), &error));
        if (!view.query) return takeResult(error, ERROR_BAD_QUERY_SYNTAX);
        view.generation = view.database->generation;
    }
    if (!libmsi_query_execute(view.query.get(), view.parameters.get(), &error)) return takeResult(error);
    return ERROR_SUCCESS;
}

// A view used after a commit gets a fresh query, executed again and moved past
// the rows it had already delivered, so that it keeps working.
UINT reviveAfterCommit(ViewObject& view) {
    if (view.query && view.generation == view.database->generation) return ERROR_SUCCESS;
    view.query.reset();
    if (!view.executed) return ERROR_SUCCESS;
    if (const UINT result = runQuery(view); result != ERROR_SUCCESS) return result;
    for (std::size_t i = 0; i < view.fetched; ++i) {
        GError* error = nullptr;
        GRef<LibmsiRecord> skipped(libmsi_query_fetch(view.query.get(), &error));
        g_clear_error(&error);
        if (!skipped) break;
    }
    return ERROR_SUCCESS;
}

// The caller's record laid out like the table: the same record when its
// field count matches, otherwise a copy, cut or padded with null fields.
GRef<LibmsiRecord> asTableRow(LibmsiRecord* record, const TableSchema& schema) {
    const guint columns = static_cast<guint>(schema.columns.size());
    const guint fields = libmsi_record_get_field_count(record);
    if (fields == columns) return GRef<LibmsiRecord>(LIBMSI_RECORD(g_object_ref(record)));
    GRef<LibmsiRecord> row(libmsi_record_new(columns));
    for (guint field = 1; field <= std::min(fields, columns); ++field) {
        if (libmsi_record_is_null(record, field)) continue;
        if (schema.columns[field - 1].isStream()) {
            GRef<GInputStream> input(libmsi_record_get_stream(record, field));
            if (!input) continue;
            GRef<GOutputStream> buffer(g_memory_output_stream_new_resizable());
            GError* error = nullptr;
            g_output_stream_splice(buffer.get(), input.get(), G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET, nullptr, &error);
            g_clear_error(&error);
            GBytes* bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(buffer.get()));
            const gsize size = g_bytes_get_size(bytes);
            GRef<GInputStream> copy(g_memory_input_stream_new_from_bytes(bytes));
            g_bytes_unref(bytes);
            libmsi_record_set_stream(row.get(), field, copy.get(), size, nullptr, &error);
            g_clear_error(&error);
        } else if (schema.columns[field - 1].isInteger()) {
            libmsi_record_set_int(row.get(), field, libmsi_record_get_int(record, field));
        } else {
            gchar* text = libmsi_record_get_string(record, field);
            libmsi_record_set_string(row.get(), field, text);
            g_free(text);
        }
    }
    return row;
}

// The installer's "table update failed" error: fields 2..5 are the column, the
// table, the character ("U+XXXX") and the code page.
constexpr int kTextOutsideCodepage = 2259;

UINT rejectColumn(ViewObject& view, const std::string& column, MSIDBERROR reason) {
    view.errorColumn = column;
    view.error = reason;
    return ERROR_INVALID_DATA;
}

// Checks what Windows Installer checks before writing a row: required columns
// hold a value. Also refuses text the database's code page cannot hold, which
// libmsi would otherwise store as an empty string.
UINT checkRow(ViewObject& view, const TableSchema& schema, LibmsiRecord* row) {
    const int codepage = databaseCodepage(*view.database);
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        const Column& column = schema.columns[i];
        const guint field = static_cast<guint>(i + 1);
        if (libmsi_record_is_null(row, field)) {
            if (!column.nullable()) return rejectColumn(view, column.name, MSIDBERROR_REQUIRED);
            continue;
        }
        if (column.isStream()) continue;
        if (column.isInteger()) {
            // A short column holds -32767..32767 (-32768 means null); libmsi would
            // fail halfway and leave a broken row behind.
            const int value = libmsi_record_get_int(row, field);
            const bool shortColumn = column.type.size() > 1 && column.type.substr(1) == "2";
            if (shortColumn && (value < -32767 || value > 32767))
                return rejectColumn(view, column.name, MSIDBERROR_OVERFLOW);
            continue;
        }
        gchar* text = libmsi_record_get_string(row, field);
        const bool fits = !text || representableInCodepage(text, codepage);
        if (!fits) {
            // What the column name alone does not say: which character, which code page.
            setLastError(kTextOutsideCodepage, {column.name, view.table, firstUnrepresentable(text, codepage),
                                                std::to_string(codepage == 0 ? 1252 : codepage)});
        }
        g_free(text);
        if (!fits) return rejectColumn(view, column.name, MSIDBERROR_INVALIDARG);
    }
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" UINT MsiViewExecute(MSIHANDLE hView, MSIHANDLE hRecord) {
    ApiLock lock;
    auto& handles = HandleTable::instance();
    const auto view = handles.get<ViewObject>(hView);
    if (!view) return ERROR_INVALID_HANDLE;
    std::shared_ptr<RecordObject> parameters;
    if (hRecord != 0 && !(parameters = handles.get<RecordObject>(hRecord))) return ERROR_INVALID_HANDLE;
    if (view->writes && view->database->readOnly) return ERROR_ACCESS_DENIED;

    if (view->query && view->generation != view->database->generation) view->query.reset();
    view->parameters.reset(parameters ? LIBMSI_RECORD(g_object_ref(parameters->record.get())) : nullptr);
    view->fetched = 0;
    // A statement that writes may change any table's rows or shape.
    if (view->writes) view->database->forgetTables();
    const UINT result = runQuery(*view);
    view->executed = result == ERROR_SUCCESS;
    return result;
}

extern "C" UINT MsiViewFetch(MSIHANDLE hView, MSIHANDLE* phRecord) {
    ApiLock lock;
    if (!phRecord) return ERROR_INVALID_PARAMETER;
    *phRecord = 0;
    auto& handles = HandleTable::instance();
    const auto view = handles.get<ViewObject>(hView);
    if (!view) return ERROR_INVALID_HANDLE;
    if (!view->executed) return ERROR_FUNCTION_FAILED;
    if (const UINT result = reviveAfterCommit(*view); result != ERROR_SUCCESS) return result;

    GError* error = nullptr;
    GRef<LibmsiRecord> row(libmsi_query_fetch(view->query.get(), &error));
    if (!row) return error ? takeResult(error) : ERROR_NO_MORE_ITEMS;
    ++view->fetched;
    auto record = std::make_shared<RecordObject>();
    record->record = std::move(row);
    *phRecord = handles.add(record);
    return ERROR_SUCCESS;
}

extern "C" UINT MsiViewModify(MSIHANDLE hView, MSIMODIFY eModifyMode, MSIHANDLE hRecord) {
    ApiLock lock;
    auto& handles = HandleTable::instance();
    const auto view = handles.get<ViewObject>(hView);
    const auto record = handles.get<RecordObject>(hRecord);
    if (!view || !record) return ERROR_INVALID_HANDLE;
    view->error = MSIDBERROR_NOERROR;
    view->errorColumn.clear();
    if (eModifyMode != MSIMODIFY_ASSIGN && eModifyMode != MSIMODIFY_INSERT && eModifyMode != MSIMODIFY_DELETE)
        return ERROR_CALL_NOT_IMPLEMENTED;
    // Rows are written by table; only a view of all columns of one table says which.
    if (view->table.empty()) return ERROR_FUNCTION_FAILED;
    if (view->database->readOnly) return ERROR_ACCESS_DENIED;

    DatabaseObject& database = *view->database;
    UINT result = ERROR_SUCCESS;
    TableState* state = tableState(database, view->table, result);
    if (!state) return result;
    const auto row = asTableRow(record->record.get(), state->schema);
    if ((result = ensureKeyIndex(database, *state)) != ERROR_SUCCESS) return result;
    const bool exists = state->keys->count(encodeKey(state->schema, row.get())) != 0;

    if (eModifyMode == MSIMODIFY_DELETE) {
        return exists ? deleteRowByKey(database, *state, row.get()) : ERROR_FUNCTION_FAILED;
    }
    if ((result = checkRow(*view, state->schema, row.get())) != ERROR_SUCCESS) return result;
    if (exists) {
        if (eModifyMode == MSIMODIFY_INSERT) {
            rejectColumn(*view, state->schema.columns[state->schema.keyColumns.front()].name, MSIDBERROR_DUPLICATEKEY);
            return ERROR_FUNCTION_FAILED;
        }
        // Replacing costs a scan in libmsi; new keys, the common case, do not.
        if ((result = deleteRowByKey(database, *state, row.get())) != ERROR_SUCCESS) return result;
    }
    return insertRow(database, *state, row.get());
}

extern "C" MSIDBERROR MsiViewGetErrorA(MSIHANDLE hView, LPSTR szColumnNameBuffer, DWORD* pcchBuf) {
    ApiLock lock;
    const auto view = HandleTable::instance().get<ViewObject>(hView);
    if (!view || !pcchBuf) return MSIDBERROR_INVALIDARG;
    const std::string column = toModifiedUtf8(view->errorColumn);
    const DWORD capacity = *pcchBuf;
    *pcchBuf = static_cast<DWORD>(column.size());
    if (!szColumnNameBuffer || capacity <= column.size()) {
        if (szColumnNameBuffer && capacity > 0) szColumnNameBuffer[0] = '\0';
        return column.empty() ? view->error : MSIDBERROR_MOREDATA;
    }
    std::memcpy(szColumnNameBuffer, column.c_str(), column.size() + 1);
    return view->error;
}

extern "C" UINT MsiViewClose(MSIHANDLE hView) {
    ApiLock lock;
    const auto view = HandleTable::instance().get<ViewObject>(hView);
    if (!view) return ERROR_INVALID_HANDLE;
    if (view->query && view->generation == view->database->generation) {
        GError* error = nullptr;
        libmsi_query_close(view->query.get(), &error);
        g_clear_error(&error);  // closing only ends the iteration; nothing to report
    }
    view->executed = false;
    view->fetched = 0;
    return ERROR_SUCCESS;
}
