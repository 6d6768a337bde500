#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "CreateFolder"; its members mirror the record fields, in column order.
class CreateFolderRow : public Record {
public:
    static constexpr unsigned kColumns = 2;

    // A new row: a cleared record of 2 fields, every member empty or 0.
    CreateFolderRow();
    // A row loaded from a fetched record, which it adopts.
    explicit CreateFolderRow(MSIHANDLE fetched);
    ~CreateFolderRow() override = default;

    CreateFolderRow(const CreateFolderRow&) = default;
    CreateFolderRow& operator=(const CreateFolderRow&) = default;
    CreateFolderRow(CreateFolderRow&&) noexcept = default;
    CreateFolderRow& operator=(CreateFolderRow&&) noexcept = default;

    const std::string& directory() const { return m_directory; }
    const std::string& component() const { return m_component; }

    void setDirectory(const std::string& value);
    void setComponent(const std::string& value);

private:
    std::string m_directory;
    std::string m_component;
};

}  // namespace msidb
