#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "Shortcut"; columns in msidb/rows/row_columns.def.
class ShortcutRow : public Record {
    MSIDB_ROW_CLASS_BODY(ShortcutRow, MSIDB_SHORTCUT_ROW_COLUMNS)
    // Sets the leading columns through their setters.
    ShortcutRow(const std::string& shortcut, const std::string& directory, const std::string& name,
                const std::string& component, const std::string& target)
        : ShortcutRow() {
        setShortcut(shortcut);
        setDirectory(directory);
        setName(name);
        setComponent(component);
        setTarget(target);
    }
    MSIDB_ROW_LOADER(ShortcutRow, MSIDB_SHORTCUT_ROW_COLUMNS)
};

}  // namespace msidb
