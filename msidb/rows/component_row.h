#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "Component"; its members mirror the record fields, in column order.
class ComponentRow : public Record {
public:
    static constexpr unsigned kColumns = 6;

    // A new row: a cleared record of 6 fields, every member empty or 0.
    ComponentRow();
    // A row loaded from a fetched record, which it adopts.
    explicit ComponentRow(MSIHANDLE fetched);
    ~ComponentRow() override = default;

    ComponentRow(const ComponentRow&) = default;
    ComponentRow& operator=(const ComponentRow&) = default;
    ComponentRow(ComponentRow&&) noexcept = default;
    ComponentRow& operator=(ComponentRow&&) noexcept = default;

    const std::string& component() const { return m_component; }
    const std::string& componentId() const { return m_componentId; }
    const std::string& directory() const { return m_directory; }
    int attributes() const { return m_attributes; }
    const std::string& condition() const { return m_condition; }
    const std::string& keyPath() const { return m_keyPath; }

    void setComponent(const std::string& value);
    void setComponentId(const std::string& value);
    void setDirectory(const std::string& value);
    void setAttributes(int value);
    void setCondition(const std::string& value);
    void setKeyPath(const std::string& value);

private:
    std::string m_component;
    std::string m_componentId;
    std::string m_directory;
    int m_attributes{};
    std::string m_condition;
    std::string m_keyPath;
};

}  // namespace msidb
