// Forward-only reading of the rows of a query.
#pragma once

#include "msidb/record.h"
#include "msidb/view.h"

#include <memory>
#include <string>

namespace msidb {

class Database;

// Walks a query's rows with next(). The getters read the current row and raise when there is none,
// which is the case before the first next() and after the last row.
class RecordSet {
public:
    RecordSet(Database& database, const std::string& query);
    ~RecordSet() noexcept(false);

    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    bool next();
    std::string getString(unsigned field) const;
    int getInteger(unsigned field) const;

private:
    void requireRow() const;

    Database& m_database;
    std::unique_ptr<View> m_view;
    Record m_current;
    // The count of uncaught exceptions when the set was built; the destructor compares against it
    // to decide whether a close failure may be raised.
    int m_exceptionsAtCreation;
};

}  // namespace msidb
