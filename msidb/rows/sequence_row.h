#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "InstallExecuteSequence"; its members mirror the record fields, in column order.
class SequenceRow : public Record {
public:
    static constexpr unsigned kColumns = 3;

    // A new row: a cleared record of 3 fields, every member empty or 0.
    SequenceRow();
    ~SequenceRow() override = default;

    SequenceRow(const SequenceRow&) = default;
    SequenceRow& operator=(const SequenceRow&) = default;
    SequenceRow(SequenceRow&&) noexcept = default;
    SequenceRow& operator=(SequenceRow&&) noexcept = default;

    const std::string& action() const { return m_action; }
    const std::string& condition() const { return m_condition; }
    int sequence() const { return m_sequence; }

    void setAction(const std::string& value);
    void setCondition(const std::string& value);
    void setSequence(int value);

private:
    std::string m_action;
    std::string m_condition;
    int m_sequence{};
};

}  // namespace msidb
