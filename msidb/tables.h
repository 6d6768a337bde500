// The package tables the builder and the dispatcher address by key.
#pragma once

#include "msidb/keyed_table.h"
#include "msidb/rows/component_row.h"
#include "msidb/rows/create_folder_row.h"
#include "msidb/rows/directory_row.h"
#include "msidb/rows/feature_component_row.h"
#include "msidb/rows/feature_row.h"
#include "msidb/rows/file_row.h"
#include "msidb/rows/media_row.h"
#include "msidb/rows/property_row.h"
#include "msidb/rows/shortcut_row.h"
#include "msidb/rows/stream_row.h"
#include "msidb/rows/upgrade_row.h"

namespace msidb {

#define MSIDB_TEXT_KEYED_TABLE(ClassName, RowClass, TableName, KeyColumn)                          \
    class ClassName : public TextKeyedTable<RowClass> {                                           \
    public:                                                                                       \
        explicit ClassName(Database& database) : TextKeyedTable(database, TableName, KeyColumn) {} \
    };

MSIDB_TEXT_KEYED_TABLE(StreamsTable, StreamRow, "_Streams", "Name")
MSIDB_TEXT_KEYED_TABLE(FileTable, FileRow, "File", "File")
MSIDB_TEXT_KEYED_TABLE(DirectoryTable, DirectoryRow, "Directory", "Directory")
MSIDB_TEXT_KEYED_TABLE(CreateFolderTable, CreateFolderRow, "CreateFolder", "Directory_")
MSIDB_TEXT_KEYED_TABLE(FeatureTable, FeatureRow, "Feature", "Feature")
MSIDB_TEXT_KEYED_TABLE(FeatureComponentsTable, FeatureComponentRow, "FeatureComponents", "Feature_")
MSIDB_TEXT_KEYED_TABLE(ComponentTable, ComponentRow, "Component", "Component")
MSIDB_TEXT_KEYED_TABLE(UpgradeTable, UpgradeRow, "Upgrade", "UpgradeCode")
MSIDB_TEXT_KEYED_TABLE(ShortcutTable, ShortcutRow, "Shortcut", "Shortcut")
MSIDB_TEXT_KEYED_TABLE(PropertyTable, PropertyRow, "Property", "Property")

#undef MSIDB_TEXT_KEYED_TABLE

// The Media table's key is an integer: " WHERE DiskId = <n>", unquoted.
class MediaTable : public Table {
public:
    using Row = MediaRow;

    explicit MediaTable(Database& database) : Table(database, "Media") {}

    std::string findQuery(int diskId) const { return selectAll() + " WHERE DiskId = " + std::to_string(diskId); }

    virtual MediaRow find(int diskId) {
        View view(database_, findQuery(diskId));
        const MSIHANDLE fetched = view.fetch();
        if (fetched == 0) throw MsiException("Record not found", 0);
        MediaRow row(fetched);
        view.close();
        return row;
    }

    virtual std::vector<MediaRow> all() {
        std::vector<MediaRow> rows;
        View view(database_, selectAll());
        while (const MSIHANDLE fetched = view.fetch()) rows.emplace_back(fetched);
        view.close();
        return rows;
    }

    void save(const Record& row) override { Table::save(row); }
};

}  // namespace msidb
