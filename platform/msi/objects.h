// What a handle stands for. Each object owns its libmsi counterpart through a
// GObject reference; handles are entries of the one handle table.
#pragma once

#include "platform/msi/msi.h"

#include <libmsi.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace msi_standin {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

struct Column {
    std::string name;
    std::string type;  // libmsi's type text: s72, S255, L64, i2, I4, v0, ...
    bool nullable() const { return !type.empty() && (type[0] >= 'A' && type[0] <= 'Z'); }
    bool isInteger() const { return !type.empty() && (type[0] == 'i' || type[0] == 'I'); }
    bool isStream() const { return !type.empty() && (type[0] == 'v' || type[0] == 'V'); }
};

struct TableSchema {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::size_t> keyColumns;  // indexes into columns
};

// What the database keeps per table: its schema and, once a row was assigned,
// the set of its primary keys, so that insert-or-replace costs the same at
// any table size (a WHERE in libmsi is a full scan).
struct TableState {
    TableSchema schema;
    std::optional<std::unordered_set<std::string>> keys;
    GRef<LibmsiQuery> insert;  // prepared once; dropped with the state before a commit
};

struct ViewObject;

struct DatabaseObject {
    GRef<LibmsiDatabase> db;
    std::string path;  // the file a commit writes
    bool readOnly = false;
    std::uint64_t generation = 0;  // grows at every commit; libmsi frees its queries then
    std::optional<int> codepage;
    std::map<std::string, TableState> tables;
    std::vector<std::weak_ptr<ViewObject>> views;

    void forgetTables() { tables.clear(); }
};

struct ViewObject {
    std::shared_ptr<DatabaseObject> database;
    std::string sql;      // standard UTF-8
    std::string table;    // the table a plain SELECT reads, for modify
    bool writes = false;  // the statement changes the database
    GRef<LibmsiQuery> query;
    std::uint64_t generation = 0;
    bool executed = false;
    GRef<LibmsiRecord> parameters;  // kept to re-run the query after a commit
    std::size_t fetched = 0;
    std::string errorColumn;  // standard UTF-8
    MSIDBERROR error = MSIDBERROR_NOERROR;
};

struct RecordObject {
    GRef<LibmsiRecord> record;
    // Streams being read field by field; a read continues where the last one stopped.
    std::map<UINT, GRef<GInputStream>> readers;
};

struct SummaryObject {
    std::shared_ptr<DatabaseObject> database;
    GRef<LibmsiSummaryInfo> info;
    bool writable = false;
};

// An installation in progress, as an installer host sets it up: the package
// database, the session's properties and the resolved folder of each
// directory (keys are case-sensitive, as in the package).
struct SessionObject {
    std::shared_ptr<DatabaseObject> database;
    std::map<std::string, std::string> properties;
    std::map<std::string, std::string> folders;
};

using HandleObject =
    std::variant<std::shared_ptr<DatabaseObject>, std::shared_ptr<ViewObject>, std::shared_ptr<RecordObject>,
                 std::shared_ptr<SummaryObject>, std::shared_ptr<SessionObject>>;

}  // namespace msi_standin
