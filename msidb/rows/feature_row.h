#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "Feature"; its members mirror the record fields, in column order.
class FeatureRow : public Record {
public:
    static constexpr unsigned kColumns = 8;

    // A new row: a cleared record of 8 fields, every member empty or 0.
    FeatureRow();
    // A row loaded from a fetched record, which it adopts.
    explicit FeatureRow(MSIHANDLE fetched);
    ~FeatureRow() override = default;

    FeatureRow(const FeatureRow&) = default;
    FeatureRow& operator=(const FeatureRow&) = default;
    FeatureRow(FeatureRow&&) noexcept = default;
    FeatureRow& operator=(FeatureRow&&) noexcept = default;

    const std::string& feature() const { return m_feature; }
    const std::string& featureParent() const { return m_featureParent; }
    const std::string& title() const { return m_title; }
    const std::string& description() const { return m_description; }
    int display() const { return m_display; }
    int level() const { return m_level; }
    const std::string& directory() const { return m_directory; }
    int attributes() const { return m_attributes; }

    void setFeature(const std::string& value);
    void setFeatureParent(const std::string& value);
    void setTitle(const std::string& value);
    void setDescription(const std::string& value);
    void setDisplay(int value);
    void setLevel(int value);
    void setDirectory(const std::string& value);
    void setAttributes(int value);

private:
    std::string m_feature;
    std::string m_featureParent;
    std::string m_title;
    std::string m_description;
    int m_display{};
    int m_level{};
    std::string m_directory;
    int m_attributes{};
};

}  // namespace msidb
