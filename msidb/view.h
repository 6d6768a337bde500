// One executed query.
#pragma once

#include "msidb/msi_handle.h"
#include "msidb/record.h"

#include <string>

namespace msidb {

class Database;

// A query text with `?` markers and the record holding their values, in order.
struct Query {
    std::string text;
    Record parameters;
};

class View {
public:
    // Opens and executes `query` at once.
    View(Database& database, const std::string& query);
    // The same, with the values of the query's `?` markers taken from `parameters`
    // in order; values never become part of the query text.
    View(Database& database, const std::string& query, const Record& parameters);
    View(Database& database, const Query& query);

    // Closes the view. A close failure raises "MsiViewClose() fails" unless
    // another exception is already on its way; then it is dropped, since two
    // exceptions at once would end the process. close() reports it always.
    virtual ~View() noexcept(false);

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    MSIHANDLE handle() const { return m_handle.get(); }

    // Fetches the next row into `record`; false when no row is left.
    bool fetch(Record& record);
    // Fetches the next row as a handle the caller adopts; 0 when no row is left.
    MSIHANDLE fetch();
    // Writes `record` through the view; a rejected row raises with the name
    // of the offending column and the MSIDBERROR value as code.
    void modify(MSIHANDLE record, int mode);

    void close();

private:
    View(Database& database, const std::string& query, MSIHANDLE parameters);

    MsiHandle m_handle;
    bool m_closed = false;
    bool m_exhausted = false;  // a fetch found no more rows
    int m_exceptionsAtCreation;
};

}  // namespace msidb
