// What the database layer's tests share: the expected-failure check, statements, and
// the tables and rows they fill.
#pragma once

#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/tables.h"
#include "msidb/view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

// Passes only if the action throws msidb::MsiException with exactly this text and this code. A
// normal return records a failure but does not stop the test. Any other exception type is not
// caught and leaves the test as an error.
inline void expectThrows(const std::function<void()>& action, const std::string& message, std::uint32_t code) {
    try {
        action();
        ADD_FAILURE() << "expected MsiException \"" << message << "\"";
    } catch (const msidb::MsiException& error) {
        EXPECT_EQ(std::string(error.what()), message);
        EXPECT_EQ(error.code(), code);
    }
}

// The view is built on the statement and closed at once without fetching, for statements that
// return no rows, such as the CREATE TABLE strings below.
inline void execute(msidb::Database& database, const std::string& sql) { msidb::View(database, sql).close(); }

inline const char* const kFileTable =
    "CREATE TABLE `File` (`File` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT "
    "NULL, `FileSize` LONG NOT NULL, `Version` CHAR(72), `Language` CHAR(20), `Attributes` SHORT, `Sequence` LONG "
    "NOT NULL PRIMARY KEY `File`)";
inline const char* const kMediaTable =
    "CREATE TABLE `Media` (`DiskId` SHORT NOT NULL, `LastSequence` LONG NOT NULL, `DiskPrompt` CHAR(64), "
    "`Cabinet` CHAR(255), `VolumeLabel` CHAR(32), `Source` CHAR(72) PRIMARY KEY `DiskId`)";
// The key spans both columns, so one component may appear under many features and one feature may
// list many components.
inline const char* const kFeatureComponents =
    "CREATE TABLE `FeatureComponents` (`Feature_` CHAR(38) NOT NULL, `Component_` CHAR(72) NOT NULL "
    "PRIMARY KEY `Feature_`, `Component_`)";

// Builds a File row with every column filled. Only the key and the sequence vary, and the size is
// derived from the sequence so that rows differ there too: sequence 3 gives FileSize 103.
inline msidb::FileRow fileRow(const std::string& key, int sequence) {
    msidb::FileRow row;
    row.setFile(key);
    row.setComponent("Main");
    row.setFileName("f.txt");
    row.setFileSize(100 + sequence);
    row.setVersion("1.0");
    row.setLanguage("1033");
    row.setAttributes(2);
    row.setSequence(sequence);
    return row;
}

}  // namespace testsupport
