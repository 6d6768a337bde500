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

// Declares a table class for one row type that only fixes its table name and key column, passing
// both, with the key type, to KeyedTable.
#define MSIDB_KEYED_TABLE(ClassName, RowClass, KeyType, TableName, KeyColumn)                  \
    class ClassName : public KeyedTable<RowClass, KeyType> {                                   \
    public:                                                                                    \
        explicit ClassName(Database& database) : KeyedTable(database, TableName, KeyColumn) {} \
    };

// Key types follow the row's key member: int only for Media, whose DiskId member is an integer,
// and std::string for every other table. For example, PropertyTable(database) addresses table
// Property through its Property column with string keys.
MSIDB_KEYED_TABLE(StreamsTable, StreamRow, std::string, "_Streams", "Name")
MSIDB_KEYED_TABLE(MediaTable, MediaRow, int, "Media", "DiskId")
MSIDB_KEYED_TABLE(FileTable, FileRow, std::string, "File", "File")
MSIDB_KEYED_TABLE(DirectoryTable, DirectoryRow, std::string, "Directory", "Directory")
MSIDB_KEYED_TABLE(CreateFolderTable, CreateFolderRow, std::string, "CreateFolder", "Directory_")
MSIDB_KEYED_TABLE(FeatureTable, FeatureRow, std::string, "Feature", "Feature")
MSIDB_KEYED_TABLE(FeatureComponentsTable, FeatureComponentRow, std::string, "FeatureComponents", "Feature_")
MSIDB_KEYED_TABLE(ComponentTable, ComponentRow, std::string, "Component", "Component")
MSIDB_KEYED_TABLE(UpgradeTable, UpgradeRow, std::string, "Upgrade", "UpgradeCode")
MSIDB_KEYED_TABLE(ShortcutTable, ShortcutRow, std::string, "Shortcut", "Shortcut")
MSIDB_KEYED_TABLE(PropertyTable, PropertyRow, std::string, "Property", "Property")

#undef MSIDB_KEYED_TABLE

}  // namespace msidb
