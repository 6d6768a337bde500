#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "CustomAction" or "JavaAction"; columns in msidb/rows/row_columns.def.
class ActionRow : public Record {
    MSIDB_ROW_CLASS_BODY(ActionRow, MSIDB_ACTION_ROW_COLUMNS)
    // Sets the leading columns through their setters.
    ActionRow(const std::string& action, int type, const std::string& source, const std::string& target) : ActionRow() {
        setAction(action);
        setType(type);
        setSource(source);
        setTarget(target);
    }
};

}  // namespace msidb
