#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "File"; its members mirror the record fields, in column order.
class FileRow : public Record {
public:
    static constexpr unsigned kColumns = 8;

    // A new row: a cleared record of 8 fields, every member empty or 0.
    FileRow();
    // A row loaded from a fetched record, which it adopts.
    explicit FileRow(MSIHANDLE fetched);
    ~FileRow() override = default;

    FileRow(const FileRow&) = default;
    FileRow& operator=(const FileRow&) = default;
    FileRow(FileRow&&) noexcept = default;
    FileRow& operator=(FileRow&&) noexcept = default;

    const std::string& file() const { return m_file; }
    const std::string& component() const { return m_component; }
    const std::string& fileName() const { return m_fileName; }
    int fileSize() const { return m_fileSize; }
    const std::string& version() const { return m_version; }
    const std::string& language() const { return m_language; }
    int attributes() const { return m_attributes; }
    int sequence() const { return m_sequence; }

    void setFile(const std::string& value);
    void setComponent(const std::string& value);
    void setFileName(const std::string& value);
    void setFileSize(int value);
    void setVersion(const std::string& value);
    void setLanguage(const std::string& value);
    void setAttributes(int value);
    void setSequence(int value);

private:
    std::string m_file;
    std::string m_component;
    std::string m_fileName;
    int m_fileSize{};
    std::string m_version;
    std::string m_language;
    int m_attributes{};
    int m_sequence{};
};

}  // namespace msidb
