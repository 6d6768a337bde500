#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "Upgrade"; its members mirror the record fields, in column order.
class UpgradeRow : public Record {
public:
    static constexpr unsigned kColumns = 7;

    // A new row: a cleared record of 7 fields, every member empty or 0.
    UpgradeRow();
    UpgradeRow(const std::string& upgradeCode, const std::string& versionMin, const std::string& versionMax, const std::string& language, int attributes, const std::string& remove, const std::string& actionProperty);
    // A row loaded from a fetched record, which it adopts.
    explicit UpgradeRow(MSIHANDLE fetched);
    ~UpgradeRow() override = default;

    UpgradeRow(const UpgradeRow&) = default;
    UpgradeRow& operator=(const UpgradeRow&) = default;
    UpgradeRow(UpgradeRow&&) noexcept = default;
    UpgradeRow& operator=(UpgradeRow&&) noexcept = default;

    const std::string& upgradeCode() const { return m_upgradeCode; }
    const std::string& versionMin() const { return m_versionMin; }
    const std::string& versionMax() const { return m_versionMax; }
    const std::string& language() const { return m_language; }
    int attributes() const { return m_attributes; }
    const std::string& remove() const { return m_remove; }
    const std::string& actionProperty() const { return m_actionProperty; }

    void setUpgradeCode(const std::string& value);
    void setVersionMin(const std::string& value);
    void setVersionMax(const std::string& value);
    void setLanguage(const std::string& value);
    void setAttributes(int value);
    void setRemove(const std::string& value);
    void setActionProperty(const std::string& value);

private:
    std::string m_upgradeCode;
    std::string m_versionMin;
    std::string m_versionMax;
    std::string m_language;
    int m_attributes{};
    std::string m_remove;
    std::string m_actionProperty;
};

}  // namespace msidb
