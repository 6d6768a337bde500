// Generates a row class from its column list (msidb/rows/row_columns.def): the
// column count, one getter and one setter per column, the members, and the loader
// that reads a fetched record.
#pragma once

#include "msidb/record.h"
#include "msidb/rows/row_columns.def"

#include <string>

namespace msidb::column {

// Whether a loaded row reads the column from its fetched record.
inline constexpr bool kLoaded = true;
inline constexpr bool kSkipped = false;

struct Text {
    using Value = std::string;
    using Get = const std::string&;
    using Set = const std::string&;
    static void store(Record& record, unsigned field, const std::string& value) { record.setString(field, value); }
    static std::string load(const Record& record, unsigned field) { return record.getString(field); }
};

struct Integer {
    using Value = int;
    using Get = int;
    using Set = int;
    static void store(Record& record, unsigned field, int value) { record.setInteger(field, value); }
    static int load(const Record& record, unsigned field) { return record.getInteger(field); }
};

// The member holds the path of the file whose contents become the stream; a stream
// is never read back into a row, so it has no loader.
struct Stream {
    using Value = std::string;
    using Get = const std::string&;
    using Set = const std::string&;
    static void store(Record& record, unsigned field, const std::string& path) { record.setStream(field, path); }
};

template <class Kind, bool kLoad>
void loadColumn(const Record& record, unsigned field, typename Kind::Value& member) {
    if constexpr (kLoad) member = Kind::load(record, field);
}

}  // namespace msidb::column

// Pieces of the class body, one per column.
#define MSIDB_ROW_COUNT_(kind, member, Name, loaded) +1
#define MSIDB_ROW_FIELD_(kind, member, Name, loaded) kField##Name,
#define MSIDB_ROW_MEMBER_(kind, member, Name, loaded) ::msidb::column::kind::Value m_##member{};
#define MSIDB_ROW_GETTER_(kind, member, Name, loaded) \
    ::msidb::column::kind::Get member() const { return m_##member; }
// The record is written first, so that a refused value leaves the member as it was.
#define MSIDB_ROW_SETTER_(kind, member, Name, loaded)             \
    void set##Name(::msidb::column::kind::Set value) {            \
        ::msidb::column::kind::store(*this, kField##Name, value); \
        m_##member = value;                                       \
    }
#define MSIDB_ROW_LOAD_(kind, member, Name, loaded) \
    ::msidb::column::loadColumn<::msidb::column::kind, ::msidb::column::loaded>(*this, kField##Name, m_##member);

// The body of a row class deriving from Record: a new row is a cleared record of
// kColumns fields with every member empty or 0. A copy (constructed or assigned)
// takes the member values but no record; see Record.
#define MSIDB_ROW_CLASS_BODY(Class, COLUMNS)                          \
public:                                                               \
    static constexpr unsigned kColumns = 0 COLUMNS(MSIDB_ROW_COUNT_); \
                                                                      \
    Class() { create(kColumns); }                                     \
    ~Class() override = default;                                      \
    Class(const Class&) = default;                                    \
    Class& operator=(const Class&) = default;                         \
    Class(Class&&) noexcept = default;                                \
    Class& operator=(Class&&) noexcept = default;                     \
                                                                      \
    COLUMNS(MSIDB_ROW_GETTER_)                                        \
    COLUMNS(MSIDB_ROW_SETTER_)                                        \
                                                                      \
private:                                                              \
    enum Field : unsigned { kNoField, COLUMNS(MSIDB_ROW_FIELD_) };    \
    COLUMNS(MSIDB_ROW_MEMBER_)                                        \
                                                                      \
public:

// A row loaded from a fetched record, which it adopts; reads the columns marked kLoaded.
#define MSIDB_ROW_LOADER(Class, COLUMNS) \
    explicit Class(MSIHANDLE fetched) : Record(fetched) { COLUMNS(MSIDB_ROW_LOAD_) }
