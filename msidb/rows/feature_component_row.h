#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "FeatureComponents"; its members mirror the record fields, in column order.
class FeatureComponentRow : public Record {
public:
    static constexpr unsigned kColumns = 2;

    // A new row: a cleared record of 2 fields, every member empty or 0.
    FeatureComponentRow();
    // A row loaded from a fetched record, which it adopts.
    explicit FeatureComponentRow(MSIHANDLE fetched);
    ~FeatureComponentRow() override = default;

    FeatureComponentRow(const FeatureComponentRow&) = default;
    FeatureComponentRow& operator=(const FeatureComponentRow&) = default;
    FeatureComponentRow(FeatureComponentRow&&) noexcept = default;
    FeatureComponentRow& operator=(FeatureComponentRow&&) noexcept = default;

    const std::string& feature() const { return m_feature; }
    const std::string& component() const { return m_component; }

    void setFeature(const std::string& value);
    void setComponent(const std::string& value);

private:
    std::string m_feature;
    std::string m_component;
};

}  // namespace msidb
