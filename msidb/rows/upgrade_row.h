#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "Upgrade"; columns in msidb/rows/row_columns.def.
class UpgradeRow : public Record {
    MSIDB_ROW_CLASS_BODY(UpgradeRow, MSIDB_UPGRADE_ROW_COLUMNS)
    // Sets the leading columns through their setters.
    UpgradeRow(const std::string& upgradeCode, const std::string& versionMin, const std::string& versionMax,
               const std::string& language, int attributes, const std::string& remove,
               const std::string& actionProperty)
        : UpgradeRow() {
        setUpgradeCode(upgradeCode);
        setVersionMin(versionMin);
        setVersionMax(versionMax);
        setLanguage(language);
        setAttributes(attributes);
        setRemove(remove);
        setActionProperty(actionProperty);
    }
    MSIDB_ROW_LOADER(UpgradeRow, MSIDB_UPGRADE_ROW_COLUMNS)
};

}  // namespace msidb
