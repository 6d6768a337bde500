/*
 * Reads every row of one table with a reader that is not the database layer and returns one
 * tab-joined line per row. On Windows it opens the package read-only through msi.dll on handles of
 * its own. Elsewhere it hands the work to exportedRows. Handle closes each handle it received when
 * it leaves scope, so the database, the view and each fetched record are released on early returns
 * too. field sizes each string with a one-byte probe, then reads it in full.
 */
#include "tests/msidb/table_rows.h"

#include "platform/msi/msi.h"
#include "tests/platform/msi_fixture.h"

#include <gtest/gtest.h>

namespace testsupport {

#if defined(_WIN32)

namespace {

// Closes a raw handle of the oracle; it never shares handles with the code under test.
class Handle {
public:
    ~Handle() {
        if (m_handle != 0) {
            EXPECT_EQ(MsiCloseHandle(m_handle), ERROR_SUCCESS);
        }
    }
    MSIHANDLE* receive() { return &m_handle; }
    MSIHANDLE get() const { return m_handle; }

private:
    MSIHANDLE m_handle = 0;
};

// The first call passes size 0, so it only reports the length and its result is ignored. The
// second call allows one more byte for the NUL, and resize trims to the count returned. For "abc":
// size 3, capacity 4, and the text is cut back to 3 characters.
std::string field(MSIHANDLE record, UINT index) {
    DWORD size = 0;
    char probe[1] = {};
    static_cast<void>(MsiRecordGetStringA(record, index, probe, &size));
    std::string text(size + 1, '\0');
    DWORD capacity = size + 1;
    EXPECT_EQ(MsiRecordGetStringA(record, index, text.data(), &capacity), ERROR_SUCCESS);
    text.resize(capacity);
    return text;
}

}  // namespace

std::vector<std::string> tableRows(const std::string& package, const std::string& table) {
    std::vector<std::string> rows;
    // database is declared first, so at scope end view is destroyed and closed before the database
    // it came from.
    Handle database, view;
    EXPECT_EQ(MsiOpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, database.receive()), ERROR_SUCCESS) << package;
    EXPECT_EQ(MsiDatabaseOpenViewA(database.get(), ("SELECT * FROM `" + table + "`").c_str(), view.receive()),
              ERROR_SUCCESS)
        << table;
    // A failed open leaves the handle at 0, so this also covers failures that were already
    // reported above.
    if (view.get() == 0 || MsiViewExecute(view.get(), 0) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot read " << table << " of " << package;
        return rows;
    }
    for (;;) {
        Handle record;
        const UINT result = MsiViewFetch(view.get(), record.receive());
        // Running out of rows is the normal end. Any other result is reported once and also ends
        // the loop, so a failing view cannot loop forever.
        if (result == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(result, ERROR_SUCCESS);
        if (result != ERROR_SUCCESS) break;
        std::string row;
        const UINT fields = MsiRecordGetFieldCount(record.get());
        // Record fields are numbered from 1. A null field reads as an empty string, which leaves
        // an empty slot between tabs.
        for (UINT i = 1; i <= fields; ++i) row += (i > 1 ? "\t" : "") + field(record.get(), i);
        rows.push_back(row);
    }
    EXPECT_EQ(MsiViewClose(view.get()), ERROR_SUCCESS);
    return rows;
}

#else

std::vector<std::string> tableRows(const std::string& package, const std::string& table) {
    return exportedRows(package, table);
}

#endif

}  // namespace testsupport
