/*
 * Builds Upgrade rows as an empty record, from all seven column values, or from a fetched record
 * copied field by field into members; the setters keep member and record field in step.
 */
#include "msidb/rows/upgrade_row.h"

namespace msidb {

UpgradeRow::UpgradeRow() { create(kColumns); }

// The record is created before the setters run because each of them writes a field; attributes,
// field 5, is the only integer column.
UpgradeRow::UpgradeRow(const std::string& upgradeCode, const std::string& versionMin, const std::string& versionMax, const std::string& language, int attributes, const std::string& remove, const std::string& actionProperty) {
    create(kColumns);
    setUpgradeCode(upgradeCode);
    setVersionMin(versionMin);
    setVersionMax(versionMax);
    setLanguage(language);
    setAttributes(attributes);
    setRemove(remove);
    setActionProperty(actionProperty);
}

// Reads fields 1 to 7 in column order, so the member order here matches the table's column order.
UpgradeRow::UpgradeRow(MSIHANDLE fetched) : Record(fetched) {
    m_upgradeCode = getString(1);
    m_versionMin = getString(2);
    m_versionMax = getString(3);
    m_language = getString(4);
    m_attributes = getInteger(5);
    m_remove = getString(6);
    m_actionProperty = getString(7);
}

void UpgradeRow::setUpgradeCode(const std::string& value) {
    m_upgradeCode = value;
    setString(1, value);
}

void UpgradeRow::setVersionMin(const std::string& value) {
    m_versionMin = value;
    setString(2, value);
}

void UpgradeRow::setVersionMax(const std::string& value) {
    m_versionMax = value;
    setString(3, value);
}

void UpgradeRow::setLanguage(const std::string& value) {
    m_language = value;
    setString(4, value);
}

void UpgradeRow::setAttributes(int value) {
    m_attributes = value;
    setInteger(5, value);
}

void UpgradeRow::setRemove(const std::string& value) {
    m_remove = value;
    setString(6, value);
}

void UpgradeRow::setActionProperty(const std::string& value) {
    m_actionProperty = value;
    setString(7, value);
}

}  // namespace msidb
