// Merging one database into another. libmsi's own merge crashes without an
// error table and never finds two rows with streams equal, so the merge is
// done here, row by row, with Windows Installer's rules: new tables are
// created, new rows are added, equal rows are skipped, and rows whose key
// exists with other data are conflicts that fail the merge with
// ERROR_FUNCTION_FAILED after everything else was merged.
#include "platform/msi/handle_table.h"
#include "platform/msi/result_codes.h"
#include "platform/msi/table_access.h"
#include "platform/msi/text_codec.h"

#include <cstring>
#include <map>

using namespace msi_standin;

namespace {

// Reads every name in the source's _Tables. If the query cannot be built or executed, result gets
// that error and the list is empty. A null fetch ends the loop both at the last row and on a fetch
// error, so the error is handed to takeResult afterwards.
std::vector<std::string> tableNames(DatabaseObject& database, UINT& result) {
    std::vector<std::string> names;
    GError* error = nullptr;
    GRef<LibmsiQuery> query(libmsi_query_new(database.db.get(), "SELECT `Name` FROM `_Tables`", &error));
    if (!query || !libmsi_query_execute(query.get(), nullptr, &error)) {
        result = takeResult(error);
        return names;
    }
    for (;;) {
        GRef<LibmsiRecord> row(libmsi_query_fetch(query.get(), &error));
        if (!row) break;
        gchar* name = libmsi_record_get_string(row.get(), 1);
        // A null name is skipped; g_free accepts null.
        if (name) names.emplace_back(name);
        g_free(name);
    }
    result = takeResult(error, ERROR_SUCCESS);
    return names;
}

// Builds one column clause from the type letter and size. For example, "i2" gives SHORT, "i4"
// gives LONG, "s72" gives CHAR(72), "L255" gives CHAR(255) with LOCALIZABLE, and "v0" gives
// OBJECT. An empty type is read as 'S' with size "0", giving CHAR(0).
std::string columnDefinition(const Column& column) {
    const char kind = column.type.empty() ? 'S' : column.type[0];
    const std::string size = column.type.size() > 1 ? column.type.substr(1) : "0";
    std::string sql = quoteName(column.name) + " ";
    switch (kind) {
        case 'i':
        case 'I':
            sql += std::stoi(size) <= 2 ? "SHORT" : "LONG";
            break;
        case 'v':
        case 'V':
            sql += "OBJECT";
            break;
        default:
            sql += "CHAR(" + size + ")";
            break;
    }
    if (!column.nullable()) sql += " NOT NULL";
    if (kind == 'l' || kind == 'L') sql += " LOCALIZABLE";
    return sql;
}

// Builds CREATE TABLE with the columns in schema order, then PRIMARY KEY naming the columns at
// keyColumns' indices in that order. For example, a key of {0} names only the first column.
UINT createTable(DatabaseObject& database, const TableSchema& schema) {
    std::string sql = "CREATE TABLE " + quoteName(schema.name) + " (";
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += columnDefinition(schema.columns[i]);
    }
    sql += " PRIMARY KEY ";
    for (std::size_t i = 0; i < schema.keyColumns.size(); ++i) {
        if (i) sql += ", ";
        sql += quoteName(schema.columns[schema.keyColumns[i]].name);
    }
    sql += ")";
    // Prepared queries must go before libmsi changes its schema under them.
    database.forgetTables();
    GError* error = nullptr;
    GRef<LibmsiQuery> query(libmsi_query_new(database.db.get(), sql.c_str(), &error));
    if (!query || !libmsi_query_execute(query.get(), nullptr, &error)) return takeResult(error);
    return ERROR_SUCCESS;
}

// Compares only the column count, the key indices, the names by position, and whether each column
// is integer or stream. Sizes, nullability and localizable flags are not compared, so s72 and s255
// columns of the same name match.
bool sameSchema(const TableSchema& a, const TableSchema& b) {
    if (a.columns.size() != b.columns.size() || a.keyColumns != b.keyColumns) return false;
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
        if (a.columns[i].name != b.columns[i].name) return false;
        if (a.columns[i].isInteger() != b.columns[i].isInteger() || a.columns[i].isStream() != b.columns[i].isStream())
            return false;
    }
    return true;
}

// Copies the whole stream into memory; the caller owns the returned bytes. A missing stream or a
// read error yields only what was read, possibly nothing, so an absent stream equals an empty one.
GBytes* streamBytes(LibmsiRecord* row, guint field) {
    GRef<GInputStream> input(libmsi_record_get_stream(row, field));
    GRef<GOutputStream> buffer(g_memory_output_stream_new_resizable());
    if (input) {
        GError* error = nullptr;
        g_output_stream_splice(buffer.get(), input.get(), G_OUTPUT_STREAM_SPLICE_NONE, nullptr, &error);
        g_clear_error(&error);
    }
    g_output_stream_close(buffer.get(), nullptr, nullptr);
    return g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(buffer.get()));
}

// Both fields must be null, or both non-null; two nulls are equal. Integer columns compare by
// value, stream columns by their full contents, and all others by string.
bool sameField(const Column& column, LibmsiRecord* a, LibmsiRecord* b, guint field) {
    const bool nullA = libmsi_record_is_null(a, field);
    if (nullA != static_cast<bool>(libmsi_record_is_null(b, field))) return false;
    if (nullA) return true;
    if (column.isInteger()) return libmsi_record_get_int(a, field) == libmsi_record_get_int(b, field);
    if (column.isStream()) {
        GBytes* left = streamBytes(a, field);
        GBytes* right = streamBytes(b, field);
        const bool equal = g_bytes_equal(left, right);
        g_bytes_unref(left);
        g_bytes_unref(right);
        return equal;
    }
    gchar* left = libmsi_record_get_string(a, field);
    gchar* right = libmsi_record_get_string(b, field);
    const bool equal = g_strcmp0(left, right) == 0;
    g_free(left);
    g_free(right);
    return equal;
}

// The target's row with the same key as `row`, read by a keyed query.
GRef<LibmsiRecord> findByKey(DatabaseObject& database, const TableSchema& schema, LibmsiRecord* row) {
    std::string condition;
    // One parameter field per key column, in key order, bound to the ? markers built alongside.
    GRef<LibmsiRecord> keyValues(libmsi_record_new(static_cast<guint>(schema.keyColumns.size())));
    guint field = 1;
    for (const std::size_t index : schema.keyColumns) {
        if (!condition.empty()) condition += " AND ";
        condition += quoteName(schema.columns[index].name) + " = ?";
        if (schema.columns[index].isInteger()) {
            // Source fields are 1-based while schema column indices are 0-based, hence index + 1.
            libmsi_record_set_int(keyValues.get(), field, libmsi_record_get_int(row, static_cast<guint>(index + 1)));
        } else {
            gchar* text = libmsi_record_get_string(row, static_cast<guint>(index + 1));
            libmsi_record_set_string(keyValues.get(), field, text);
            g_free(text);
        }
        ++field;
    }
    const std::string sql = "SELECT * FROM " + quoteName(schema.name) + " WHERE " + condition;
    GError* error = nullptr;
    GRef<LibmsiQuery> query(libmsi_query_new(database.db.get(), sql.c_str(), &error));
    GRef<LibmsiRecord> found;
    // Only the first matching row is taken. Any error is cleared and yields null, which mergeTable
    // counts as a conflict.
    if (query && libmsi_query_execute(query.get(), keyValues.get(), &error)) {
        found.reset(libmsi_query_fetch(query.get(), &error));
    }
    g_clear_error(&error);
    return found;
}

UINT mergeTable(DatabaseObject& target, DatabaseObject& source, const std::string& name, unsigned& conflicts) {
    UINT result = ERROR_SUCCESS;
    TableState* from = tableState(source, name, result);
    if (!from) return result;
    const TableSchema schema = from->schema;
    TableState* into = tableState(target, name, result);
    // A table missing from the target is created from the source's schema, then looked up again to
    // get its state.
    if (!into) {
        if ((result = createTable(target, schema)) != ERROR_SUCCESS) return result;
        if (!(into = tableState(target, name, result))) return result;
    } else if (!sameSchema(into->schema, schema)) {
        // A table with a different shape stops the whole merge here, and tables merged before it
        // stay merged.
        return ERROR_DATATYPE_MISMATCH;
    }
    // The key index must exist before into->keys is consulted below.
    if ((result = ensureKeyIndex(target, *into)) != ERROR_SUCCESS) return result;

    GError* error = nullptr;
    GRef<LibmsiQuery> rows(libmsi_query_new(source.db.get(), ("SELECT * FROM " + quoteName(name)).c_str(), &error));
    if (!rows || !libmsi_query_execute(rows.get(), nullptr, &error)) return takeResult(error);
    for (;;) {
        GRef<LibmsiRecord> row(libmsi_query_fetch(rows.get(), &error));
        if (!row) break;
        // A key the target lacks means a new row, which is inserted.
        if (into->keys->count(encodeKey(schema, row.get())) == 0) {
            if ((result = insertRow(target, *into, row.get())) != ERROR_SUCCESS) return result;
            continue;
        }
        // The key exists, so every field is compared. For example, a source row (ProductName, "A")
        // against a target row (ProductName, "B") adds one conflict and leaves the target row as
        // it is. Conflicts never stop the loop.
        const auto existing = findByKey(target, schema, row.get());
        bool same = existing != nullptr;
        for (guint field = 1; same && field <= schema.columns.size(); ++field) {
            same = sameField(schema.columns[field - 1], row.get(), existing.get(), field);
        }
        if (!same) ++conflicts;
    }
    // A fetch error ends the loop like the last row, and takeResult reports it.
    return takeResult(error, ERROR_SUCCESS);
}

// Creates the error table if missing, then writes one row of table name and conflict count. An
// existing row for the same table is deleted first, so merging twice with 3 and then 2 conflicts
// leaves 2.
UINT recordConflicts(DatabaseObject& target, const std::string& errorTable, const std::string& table,
                     unsigned conflicts) {
    GError* error = nullptr;
    UINT result = ERROR_SUCCESS;
    if (!tableState(target, errorTable, result)) {
        const std::string create = "CREATE TABLE " + quoteName(errorTable) +
                                   " (`Table` CHAR(255) NOT NULL, `NumRowMergeConflicts` SHORT NOT NULL "
                                   "PRIMARY KEY `Table`)";
        // Drops the prepared queries before this schema change, as createTable does.
        target.forgetTables();
        GRef<LibmsiQuery> query(libmsi_query_new(target.db.get(), create.c_str(), &error));
        if (!query || !libmsi_query_execute(query.get(), nullptr, &error)) return takeResult(error);
    }
    GRef<LibmsiRecord> values(libmsi_record_new(2));
    libmsi_record_set_string(values.get(), 1, table.c_str());
    libmsi_record_set_int(values.get(), 2, static_cast<gint>(conflicts));
    TableState* state = tableState(target, errorTable, result);
    if (!state) return result;
    if ((result = ensureKeyIndex(target, *state)) != ERROR_SUCCESS) return result;
    if (state->keys->count(encodeKey(state->schema, values.get())) != 0) {
        if ((result = deleteRowByKey(target, *state, values.get())) != ERROR_SUCCESS) return result;
    }
    return insertRow(target, *state, values.get());
}

}  // namespace

extern "C" UINT MsiDatabaseMergeA(MSIHANDLE hDatabase, MSIHANDLE hDatabaseMerge, LPCSTR szTableName) {
    ApiLock lock;
    auto& handles = HandleTable::instance();
    const auto target = handles.get<DatabaseObject>(hDatabase);
    const auto source = handles.get<DatabaseObject>(hDatabaseMerge);
    if (!target || !source) return ERROR_INVALID_HANDLE;
    // A read-only target is refused before anything is read or changed.
    if (target->readOnly) return ERROR_ACCESS_DENIED;
    std::string errorTable;
    // A null name means no error table is written; an empty or unconvertible name is refused.
    if (szTableName) {
        const auto converted = toStandardUtf8(szTableName);
        if (!converted || converted->empty()) return ERROR_INVALID_PARAMETER;
        errorTable = *converted;
    }

    // A new database takes the code page of what is merged into it.
    const int sourceCodepage = databaseCodepage(*source);
    // The code page is copied only when the target has none (0) and the source has one.
    if (sourceCodepage != 0 && databaseCodepage(*target) == 0) {
        if (const UINT result = setDatabaseCodepage(*target, sourceCodepage); result != ERROR_SUCCESS) return result;
    }

    UINT result = ERROR_SUCCESS;
    const auto names = tableNames(*source, result);
    if (result != ERROR_SUCCESS) return result;
    // Keyed by table name, so error table rows are written in name order.
    std::map<std::string, unsigned> conflicts;
    for (const auto& name : names) {
        unsigned count = 0;
        // The first failing table aborts the merge, and tables merged before it keep their rows.
        if ((result = mergeTable(*target, *source, name, count)) != ERROR_SUCCESS) return result;
        if (count) conflicts[name] = count;
    }
    // Any conflict fails the call, even after the error table was written successfully.
    if (conflicts.empty()) return ERROR_SUCCESS;
    if (!errorTable.empty()) {
        for (const auto& [table, count] : conflicts) {
            if ((result = recordConflicts(*target, errorTable, table, count)) != ERROR_SUCCESS) return result;
        }
    }
    return ERROR_FUNCTION_FAILED;
}
