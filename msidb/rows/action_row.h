#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "CustomAction" or "JavaAction"; its members mirror the record fields, in column order.
class ActionRow : public Record {
public:
    static constexpr unsigned kColumns = 4;

    // A new row: a cleared record of 4 fields, every member empty or 0.
    ActionRow();
    ActionRow(const std::string& action, int type, const std::string& source, const std::string& target);
    ~ActionRow() override = default;

    ActionRow(const ActionRow&) = default;
    ActionRow& operator=(const ActionRow&) = default;
    ActionRow(ActionRow&&) noexcept = default;
    ActionRow& operator=(ActionRow&&) noexcept = default;

    const std::string& action() const { return m_action; }
    int type() const { return m_type; }
    const std::string& source() const { return m_source; }
    const std::string& target() const { return m_target; }

    void setAction(const std::string& value);
    void setType(int value);
    void setSource(const std::string& value);
    void setTarget(const std::string& value);

private:
    std::string m_action;
    int m_type{};
    std::string m_source;
    std::string m_target;
};

}  // namespace msidb
