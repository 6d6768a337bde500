// One Windows Installer record; the row classes derive from it.
#pragma once

#include "msidb/msi_handle.h"

#include <string>

namespace msidb {

class View;

class Record {
public:
    Record() = default;
    explicit Record(MSIHANDLE adopted) : m_handle(adopted) {}
    virtual ~Record() = default;

    // A copy carries no record handle: the handle stays with its one owner. An
    // assigned copy lets go of its own record as well, since that record still
    // holds the old values and saving it would write other data than the copy shows.
    Record(const Record&) {}
    Record& operator=(const Record& other) {
        if (this != &other) m_handle.reset();
        return *this;
    }
    Record(Record&&) noexcept = default;
    Record& operator=(Record&&) noexcept = default;

    MSIHANDLE handle() const { return m_handle.get(); }

    // Replaces the record with a new, cleared one of `count` fields.
    void create(unsigned count);

    unsigned fieldCount() const;
    unsigned dataSize(unsigned field) const;
    bool isNull(unsigned field) const;
    int getInteger(unsigned field) const;
    std::string getString(unsigned field) const;
    void getString(unsigned field, std::string& out) const;
    char* getString(unsigned field, char* buffer, DWORD& size) const;

    // Reads on from where the previous read of the field stopped.
    void readStream(unsigned field, char* buffer, DWORD& size) const;
    // Writes the field's stream to a file; a read failure ends it quietly
    // with what was read so far.
    void readStreamToFile(unsigned field, const std::string& path) const;

    void setInteger(unsigned field, int value);
    void setString(unsigned field, const std::string& text);
    void setString(unsigned field, const char* text);
    // The contents of the file at `path` become the field's stream.
    void setStream(unsigned field, const std::string& path);
    void setStream(unsigned field, const char* path);

private:
    friend class View;
    MsiHandle m_handle;
};

}  // namespace msidb
