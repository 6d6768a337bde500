// Small packages made through the raw API, for the stand-in's tests.
#pragma once

#include "platform/msi/msi.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// Runs one SQL statement on an open database.
inline UINT sql(MSIHANDLE database, const std::string& statement, MSIHANDLE parameters = 0) {
    // Returns the first failing code: when the open fails the view stays 0 and nothing is closed;
    // otherwise the view is closed whether or not execution succeeded.
    MSIHANDLE view = 0;
    UINT result = MsiDatabaseOpenViewA(database, statement.c_str(), &view);
    if (result == ERROR_SUCCESS) result = MsiViewExecute(view, parameters);
    if (view) MsiCloseHandle(view);
    return result;
}

// A package with a Property table (Value required) and a Binary table, committed.
inline std::string makePackage(const TempDir& dir, const std::string& name, int codepage = 0) {
    const std::string path = dir.file(name);
    MSIHANDLE database = 0;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function; on failure
    // the path is still returned.
    EXPECT_EQ(MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_CREATE, &database), ERROR_SUCCESS);
    // A nonzero code page goes into an _ForceCodepage IDT file in the same directory, which
    // msibuild imports only once the package is committed and closed.
    if (codepage != 0) {
        const std::string idt = dir.file("_ForceCodepage.idt");
        writeFile(idt, "\r\n\r\n" + std::to_string(codepage) + "\t_ForceCodepage\r\n");
    }
    // Value is NOT NULL, which the required-column tests rely on.
    EXPECT_EQ(sql(database,
                  "CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` CHAR(0) NOT NULL "
                  "PRIMARY KEY `Property`)"),
              ERROR_SUCCESS);
    EXPECT_EQ(sql(database,
                  "CREATE TABLE `Binary` (`Name` CHAR(72) NOT NULL, `Data` OBJECT NOT NULL "
                  "PRIMARY KEY `Name`)"),
              ERROR_SUCCESS);
    // Every package starts with this one row, which the tests expect to export as Existing, a tab,
    // then old.
    EXPECT_EQ(sql(database, "INSERT INTO `Property` (`Property`, `Value`) VALUES ('Existing', 'old')"), ERROR_SUCCESS);
    EXPECT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    EXPECT_EQ(MsiCloseHandle(database), ERROR_SUCCESS);
    if (codepage != 0) run("msibuild '" + path + "' -i '" + dir.file("_ForceCodepage.idt") + "'");
    return path;
}

// Rows of one table as msiinfo exports them (header lines dropped).
inline std::vector<std::string> exportedRows(const std::string& package, const std::string& table) {
    const std::string text = run("msiinfo export '" + package + "' " + table);
    std::vector<std::string> rows;
    std::size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(start, end - start);
        if (!row.empty() && row.back() == '\r') row.pop_back();
        // Lines one to three are dropped, as are blank lines, and a trailing carriage return is
        // stripped: h1\nh2\nh3\nA\tB\r\n yields the single row A\tB.
        if (++line > 3 && !row.empty()) rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

}  // namespace testsupport
