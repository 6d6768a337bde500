/*
 * Gives row-level access to one libmsi table. tableState loads a table's schema and caches it in
 * the database's tables map, ensureKeyIndex fills that state's primary-key set with one scan, and
 * insertRow and deleteRowByKey keep the set in step after each successful change. Keys are
 * compared as the strings that encodeKey builds. The cached states hold prepared queries, so
 * setDatabaseCodepage drops them before it imports. Reading and writing the code page go through
 * libmsi's export and import of _ForceCodepage via temporary files.
 */
#include "platform/msi/table_access.h"

#include "platform/msi/result_codes.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace msi_standin {
namespace {

GRef<LibmsiQuery> openQuery(DatabaseObject& database, const std::string& sql, UINT& result) {
    GError* error = nullptr;
    GRef<LibmsiQuery> query(libmsi_query_new(database.db.get(), sql.c_str(), &error));
    result = query ? ERROR_SUCCESS : takeResult(error, ERROR_BAD_QUERY_SYNTAX);
    if (error) g_clear_error(&error);
    return query;
}

UINT execute(LibmsiQuery* query, LibmsiRecord* parameters) {
    GError* error = nullptr;
    if (libmsi_query_execute(query, parameters, &error)) return ERROR_SUCCESS;
    return takeResult(error);
}

std::vector<std::string> recordStrings(LibmsiRecord* record) {
    std::vector<std::string> out;
    // Record fields are numbered from 1, so out[0] holds field 1.
    const guint count = libmsi_record_get_field_count(record);
    for (guint i = 1; i <= count; ++i) {
        gchar* text = libmsi_record_get_string(record, i);
        // A null field reads as an empty string.
        out.emplace_back(text ? text : "");
        g_free(text);
    }
    return out;
}

}  // namespace

std::string quoteName(const std::string& name) { return "`" + name + "`"; }

// Returns the cached state when there is one. Otherwise it builds a state from the column names
// and types of a SELECT * over the table, plus the table's primary keys. If any step fails,
// nothing is cached and result holds that step's code.
TableState* tableState(DatabaseObject& database, const std::string& table, UINT& result) {
    if (auto it = database.tables.find(table); it != database.tables.end()) {
        result = ERROR_SUCCESS;
        return &it->second;
    }
    auto query = openQuery(database, "SELECT * FROM " + quoteName(table), result);
    if (!query) return nullptr;
    GError* error = nullptr;
    GRef<LibmsiRecord> names(libmsi_query_get_column_info(query.get(), LIBMSI_COL_INFO_NAMES, &error));
    if (!names) {
        result = takeResult(error);
        return nullptr;
    }
    GRef<LibmsiRecord> types(libmsi_query_get_column_info(query.get(), LIBMSI_COL_INFO_TYPES, &error));
    if (!types) {
        result = takeResult(error);
        return nullptr;
    }
    // The system tables of streams and storages are not described in
    // _Columns; their key is their Name.
    const bool systemTable = table == "_Streams" || table == "_Storages";
    GRef<LibmsiRecord> keys(systemTable ? nullptr
                                        : libmsi_database_get_primary_keys(database.db.get(), table.c_str(), &error));
    if (!keys && !systemTable) {
        result = takeResult(error);
        return nullptr;
    }
    TableState state;
    state.schema.name = table;
    const auto columnNames = recordStrings(names.get());
    const auto columnTypes = recordStrings(types.get());
    for (std::size_t i = 0; i < columnNames.size(); ++i) {
        // A column with no type text gets "S0", which Column reads as nullable, and as neither
        // integer nor stream.
        state.schema.columns.push_back({columnNames[i], i < columnTypes.size() ? columnTypes[i] : "S0"});
    }
    const auto keyNames = systemTable ? std::vector<std::string>{"Name"} : recordStrings(keys.get());
    for (const auto& keyName : keyNames) {
        for (std::size_t i = 0; i < state.schema.columns.size(); ++i) {
            // Key columns are recorded in key order; a key name that matches no column adds
            // nothing.
            if (state.schema.columns[i].name == keyName) state.schema.keyColumns.push_back(i);
        }
    }
    result = ERROR_SUCCESS;
    // The pointer refers into the tables map and stays valid until forgetTables clears it.
    return &database.tables.emplace(table, std::move(state)).first->second;
}

// Joins the key fields into one string: null as "n;", an integer as "i<value>;", and a string as
// "s<byte length>:<text>". The length prefix keeps distinct keys apart; e.g. ("ab","c") gives
// "s2:abs1:c" and ("a","bc") gives "s1:as2:bc".
std::string encodeKey(const TableSchema& schema, LibmsiRecord* row) {
    std::string key;
    for (const std::size_t index : schema.keyColumns) {
        const guint field = static_cast<guint>(index + 1);
        if (libmsi_record_is_null(row, field)) {
            key += "n;";
        } else if (schema.columns[index].isInteger()) {
            key += "i" + std::to_string(libmsi_record_get_int(row, field)) + ";";
        } else {
            gchar* text = libmsi_record_get_string(row, field);
            const std::string value = text ? text : "";
            g_free(text);
            key += "s" + std::to_string(value.size()) + ":" + value;
        }
    }
    return key;
}

// Builds the key set once; while state.keys is set, later calls return at once. A table with no
// key columns gets ERROR_INVALID_TABLE.
UINT ensureKeyIndex(DatabaseObject& database, TableState& state) {
    if (state.keys) return ERROR_SUCCESS;
    std::string columns;
    for (const std::size_t index : state.schema.keyColumns) {
        if (!columns.empty()) columns += ", ";
        columns += quoteName(state.schema.columns[index].name);
    }
    if (columns.empty()) return ERROR_INVALID_TABLE;
    UINT result = ERROR_SUCCESS;
    auto query = openQuery(database, "SELECT " + columns + " FROM " + quoteName(state.schema.name), result);
    if (!query) return result;
    if ((result = execute(query.get(), nullptr)) != ERROR_SUCCESS) return result;

    // The key-only record has the key columns at 1..k; lay it out as the table for encoding.
    TableSchema keySchema;
    // Example: key columns {2,0} give a keySchema holding those two columns at 0 and 1, with
    // keyColumns {0,1}. This matches fields 1 and 2 of the fetched record.
    for (std::size_t i = 0; i < state.schema.keyColumns.size(); ++i) {
        keySchema.columns.push_back(state.schema.columns[state.schema.keyColumns[i]]);
        keySchema.keyColumns.push_back(i);
    }
    std::unordered_set<std::string> keys;
    for (;;) {
        GError* error = nullptr;
        GRef<LibmsiRecord> row(libmsi_query_fetch(query.get(), &error));
        if (!row) {
            // A null row with an error fails and leaves state.keys unset, so the next call scans
            // again; a null row without an error ends the scan.
            if (error) return takeResult(error);
            break;
        }
        keys.insert(encodeKey(keySchema, row.get()));
    }
    state.keys = std::move(keys);
    return ERROR_SUCCESS;
}

// Prepares, once per table state, an INSERT naming every column with one ? each, and runs it with
// row as its parameters, so row must be laid out like the table. If the key set has been built, it
// gains the row's key only on success.
UINT insertRow(DatabaseObject& database, TableState& state, LibmsiRecord* row) {
    UINT result = ERROR_SUCCESS;
    if (!state.insert) {
        std::string names;
        std::string marks;
        for (const auto& column : state.schema.columns) {
            if (!names.empty()) {
                names += ", ";
                marks += ", ";
            }
            names += quoteName(column.name);
            marks += "?";
        }
        state.insert = openQuery(
            database, "INSERT INTO " + quoteName(state.schema.name) + " (" + names + ") VALUES (" + marks + ")",
            result);
        if (!state.insert) return result;
    }
    result = execute(state.insert.get(), row);
    if (result == ERROR_SUCCESS && state.keys) state.keys->insert(encodeKey(state.schema, row));
    return result;
}

// Deletes through a WHERE over the key columns, copying the row's key values into a new parameter
// record in key order. This query is built on every call and is not cached.
UINT deleteRowByKey(DatabaseObject& database, TableState& state, LibmsiRecord* row) {
    std::string condition;
    GRef<LibmsiRecord> keyValues(libmsi_record_new(static_cast<guint>(state.schema.keyColumns.size())));
    guint field = 1;
    for (const std::size_t index : state.schema.keyColumns) {
        if (!condition.empty()) condition += " AND ";
        condition += quoteName(state.schema.columns[index].name) + " = ?";
        const guint source = static_cast<guint>(index + 1);
        // Integer keys are copied as ints and all others as strings; a null string field becomes
        // "".
        if (state.schema.columns[index].isInteger()) {
            libmsi_record_set_int(keyValues.get(), field, libmsi_record_get_int(row, source));
        } else {
            gchar* text = libmsi_record_get_string(row, source);
            libmsi_record_set_string(keyValues.get(), field, text ? text : "");
            g_free(text);
        }
        ++field;
    }
    UINT result = ERROR_SUCCESS;
    auto query = openQuery(database, "DELETE FROM " + quoteName(state.schema.name) + " WHERE " + condition, result);
    if (!query) return result;
    result = execute(query.get(), keyValues.get());
    if (result == ERROR_SUCCESS && state.keys) state.keys->erase(encodeKey(state.schema, row));
    return result;
}

// Exports _ForceCodepage to an anonymous temporary file and takes the number that starts the line
// naming _ForceCodepage. The result is cached in database.codepage, including the 0 left when the
// file or the export fails.
int databaseCodepage(DatabaseObject& database) {
    if (database.codepage) return *database.codepage;
    int codepage = 0;
    if (FILE* file = std::tmpfile()) {
        GError* error = nullptr;
        if (libmsi_database_export(database.db.get(), "_ForceCodepage", fileno(file), &error)) {
            std::rewind(file);
            char line[128];
            // The export is two empty lines, then "<codepage>\t_ForceCodepage".
            while (std::fgets(line, sizeof line, file)) {
                // atoi reads the digits before the tab; e.g. "1252\t_ForceCodepage" gives 1252.
                if (std::strstr(line, "_ForceCodepage")) codepage = std::atoi(line);
            }
        }
        g_clear_error(&error);
        std::fclose(file);
    }
    database.codepage = codepage;
    return codepage;
}

// Writes an .idt file in the export's layout, holding only the new code page, and imports it. The
// temporary file is removed either way, and the cached code page changes only on success.
UINT setDatabaseCodepage(DatabaseObject& database, int codepage) {
    gchar* path = nullptr;
    GError* error = nullptr;
    const int fd = g_file_open_tmp("quenlo-codepage-XXXXXX.idt", &path, &error);
    if (fd < 0) return takeResult(error);
    const std::string text = "\r\n\r\n" + std::to_string(codepage) + "\t_ForceCodepage\r\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    UINT result = ERROR_FUNCTION_FAILED;
    // This runs whether or not the write succeeded, so later calls rebuild the table states and
    // their queries.
    database.forgetTables();  // prepared queries must not outlive the import
    if (written) {
        result = libmsi_database_import(database.db.get(), path, &error) ? ERROR_SUCCESS : takeResult(error);
    }
    g_unlink(path);
    g_free(path);
    if (result == ERROR_SUCCESS) database.codepage = codepage;
    return result;
}

}  // namespace msi_standin
