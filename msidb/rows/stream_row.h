#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "_Streams" or "Binary"; its members mirror the record fields, in column order.
class StreamRow : public Record {
public:
    static constexpr unsigned kColumns = 2;

    // A new row: a cleared record of 2 fields, every member empty or 0.
    StreamRow();
    StreamRow(const std::string& name, const std::string& data);
    // A row loaded from a fetched record, which it adopts.
    explicit StreamRow(MSIHANDLE fetched);
    ~StreamRow() override = default;

    StreamRow(const StreamRow&) = default;
    StreamRow& operator=(const StreamRow&) = default;
    StreamRow(StreamRow&&) noexcept = default;
    StreamRow& operator=(StreamRow&&) noexcept = default;

    const std::string& name() const { return m_name; }
    const std::string& data() const { return m_data; }

    void setName(const std::string& value);
    void setData(const std::string& value);

private:
    std::string m_name;
    std::string m_data;
};

}  // namespace msidb
