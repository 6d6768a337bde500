#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "Property"; its members mirror the record fields, in column order.
class PropertyRow : public Record {
public:
    static constexpr unsigned kColumns = 2;

    // A new row: a cleared record of 2 fields, every member empty or 0.
    PropertyRow();
    PropertyRow(const std::string& property, const std::string& value);
    // A row loaded from a fetched record, which it adopts.
    explicit PropertyRow(MSIHANDLE fetched);
    ~PropertyRow() override = default;

    PropertyRow(const PropertyRow&) = default;
    PropertyRow& operator=(const PropertyRow&) = default;
    PropertyRow(PropertyRow&&) noexcept = default;
    PropertyRow& operator=(PropertyRow&&) noexcept = default;

    const std::string& property() const { return m_property; }
    const std::string& value() const { return m_value; }

    void setProperty(const std::string& value);
    void setValue(const std::string& value);

private:
    std::string m_property;
    std::string m_value;
};

}  // namespace msidb
