#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "Directory"; its members mirror the record fields, in column order.
class DirectoryRow : public Record {
public:
    static constexpr unsigned kColumns = 3;

    // A new row: a cleared record of 3 fields, every member empty or 0.
    DirectoryRow();
    // A row loaded from a fetched record, which it adopts.
    explicit DirectoryRow(MSIHANDLE fetched);
    ~DirectoryRow() override = default;

    DirectoryRow(const DirectoryRow&) = default;
    DirectoryRow& operator=(const DirectoryRow&) = default;
    DirectoryRow(DirectoryRow&&) noexcept = default;
    DirectoryRow& operator=(DirectoryRow&&) noexcept = default;

    const std::string& directory() const { return m_directory; }
    const std::string& directoryParent() const { return m_directoryParent; }
    const std::string& defaultDir() const { return m_defaultDir; }

    void setDirectory(const std::string& value);
    void setDirectoryParent(const std::string& value);
    void setDefaultDir(const std::string& value);

private:
    std::string m_directory;
    std::string m_directoryParent;
    std::string m_defaultDir;
};

}  // namespace msidb
