// The Windows Installer API stand-in, checked against msitools as the
// independent reader of what reaches the file.
#include "tests/platform/msi_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testsupport;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// A failure is recorded without stopping the test, which then goes on with handle 0.
MSIHANDLE open(const std::string& path, LPCSTR mode) {
    MSIHANDLE database = 0;
    EXPECT_EQ(MsiOpenDatabaseA(path.c_str(), mode, &database), ERROR_SUCCESS);
    return database;
}

// A null name or value leaves that field unset, so a record can lack a required column.
MSIHANDLE propertyRecord(const char* name, const char* value) {
    const MSIHANDLE record = MsiCreateRecord(2);
    if (name) {
        EXPECT_EQ(MsiRecordSetStringA(record, 1, name), ERROR_SUCCESS);
    }
    if (value) {
        EXPECT_EQ(MsiRecordSetStringA(record, 2, value), ERROR_SUCCESS);
    }
    return record;
}

// SELECT * lines the record's fields up with the table's columns in order; ASSIGN inserts the row
// or replaces the one with the same primary key. Each step runs only if the one before it
// succeeded, and the first failing code is returned.
UINT assign(MSIHANDLE database, const std::string& table, MSIHANDLE record) {
    MSIHANDLE view = 0;
    UINT result = MsiDatabaseOpenViewA(database, ("SELECT * FROM `" + table + "`").c_str(), &view);
    if (result == ERROR_SUCCESS) result = MsiViewExecute(view, 0);
    if (result == ERROR_SUCCESS) result = MsiViewModify(view, MSIMODIFY_ASSIGN, record);
    MsiCloseHandle(view);
    return result;
}

// The string must fit in 512 bytes; a failed read is recorded but does not stop the test.
std::string stringField(MSIHANDLE record, UINT field) {
    char buffer[512];
    DWORD size = sizeof buffer;
    EXPECT_EQ(MsiRecordGetStringA(record, field, buffer, &size), ERROR_SUCCESS);
    return buffer;
}

}  // namespace

TEST(MsiHandles, ClosedOrUnknownHandlesAreInvalid) {
    const MSIHANDLE record = MsiCreateRecord(1);
    ASSERT_NE(record, 0u);
    EXPECT_EQ(MsiCloseHandle(record), ERROR_SUCCESS);
    // A closed handle is dead: closing it again fails just as a number never issued does.
    EXPECT_EQ(MsiCloseHandle(record), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MsiRecordSetInteger(record, 1, 5), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MsiCloseHandle(0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MsiDatabaseCommit(987654), ERROR_INVALID_HANDLE);
    // MsiRecordIsNull returns a BOOL, so its invalid-handle error arrives cast to BOOL.
    EXPECT_EQ(MsiRecordIsNull(424242, 1), static_cast<BOOL>(ERROR_INVALID_HANDLE));
    // A handle of another kind is no database.
    const MSIHANDLE other = MsiCreateRecord(1);
    EXPECT_EQ(MsiDatabaseCommit(other), ERROR_INVALID_HANDLE);
    MsiCloseHandle(other);
}

// Every writable mode keeps an existing file as it was until a commit.
class PersistModes : public ::testing::TestWithParam<std::uintptr_t> {};

TEST_P(PersistModes, ChangesReachTheFileOnlyOnCommit) {
    TempDir dir;
    const std::string path = makePackage(dir, "p.msi");
    const std::string before = readFile(path);
    // MsiOpenDatabaseA takes its mode as a small integer carried in the pointer argument, so each
    // parameter is cast straight to LPCSTR.
    const auto mode = reinterpret_cast<LPCSTR>(GetParam());
    // Modes 3 and 4 start from an empty database, so the table is created each time and only the
    // added row can be exported.
    const bool creates = GetParam() == 3 || GetParam() == 4;

    MSIHANDLE database = open(path, mode);
    if (creates) {
        ASSERT_EQ(sql(database,
                      "CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` CHAR(0) NOT NULL "
                      "PRIMARY KEY `Property`)"),
                  ERROR_SUCCESS);
    }
    const MSIHANDLE row = propertyRecord("Added", "1");
    ASSERT_EQ(assign(database, "Property", row), ERROR_SUCCESS);
    MsiCloseHandle(database);  // dropped without commit
    // The bytes on disk must match the package as it was before the open.
    EXPECT_EQ(readFile(path), before);

    // After the discarded session, a creating mode again starts with no table.
    database = open(path, mode);
    if (creates) {
        ASSERT_EQ(sql(database,
                      "CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` CHAR(0) NOT NULL "
                      "PRIMARY KEY `Property`)"),
                  ERROR_SUCCESS);
    }
    // The same record is reused; its handle stays open until after the commit.
    ASSERT_EQ(assign(database, "Property", row), ERROR_SUCCESS);
    ASSERT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    MsiCloseHandle(database);
    MsiCloseHandle(row);
    if (creates) {
        EXPECT_THAT(exportedRows(path, "Property"), ElementsAre("Added\t1"));
    } else {
        EXPECT_THAT(exportedRows(path, "Property"), UnorderedElementsAre("Existing\told", "Added\t1"));
    }
}

// Each mode value from 1 to 4 runs the test once.
INSTANTIATE_TEST_SUITE_P(Writable, PersistModes, ::testing::Values(1u, 2u, 3u, 4u));

TEST(MsiDatabase, CreateWithoutCommitLeavesNoFile) {
    TempDir dir;
    const std::string path = dir.file("never.msi");
    // Closing a created database without a commit must leave nothing at the path.
    MsiCloseHandle(open(path, MSIDBOPEN_CREATE));
    EXPECT_FALSE(std::filesystem::exists(path));
    MSIHANDLE database = 0;
    EXPECT_EQ(MsiOpenDatabaseA(dir.file("missing.msi").c_str(), MSIDBOPEN_READONLY, &database), ERROR_OPEN_FAILED);
    // A create in a directory that does not exist fails at open, not at commit.
    EXPECT_EQ(MsiOpenDatabaseA(dir.file("no/such/dir.msi").c_str(), MSIDBOPEN_CREATE, &database), ERROR_CREATE_FAILED);
}

TEST(MsiDatabase, ReadOnlyRefusesEveryWrite) {
    TempDir dir;
    const std::string path = makePackage(dir, "ro.msi");
    const std::string before = readFile(path);
    const MSIHANDLE database = open(path, MSIDBOPEN_READONLY);
    const MSIHANDLE row = propertyRecord("Added", "1");
    EXPECT_EQ(assign(database, "Property", row), ERROR_ACCESS_DENIED);
    // SQL writes are refused with the same code as a modify.
    EXPECT_EQ(sql(database, "INSERT INTO `Property` (`Property`, `Value`) VALUES ('x', 'y')"), ERROR_ACCESS_DENIED);
    MSIHANDLE summary = 0;
    ASSERT_EQ(MsiGetSummaryInformationA(database, nullptr, 255, &summary), ERROR_SUCCESS);
    // Asking for summary information with room for updates does not make it writable.
    EXPECT_EQ(MsiSummaryInfoSetPropertyA(summary, 2, VT_LPSTR, 0, nullptr, "Title"), ERROR_ACCESS_DENIED);
    const MSIHANDLE other = open(makePackage(dir, "other.msi"), MSIDBOPEN_READONLY);
    EXPECT_EQ(MsiDatabaseMergeA(database, other, nullptr), ERROR_ACCESS_DENIED);
    // Committing a read-only database is accepted and writes nothing, as the unchanged bytes below
    // show.
    EXPECT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    for (MSIHANDLE h : {summary, row, database, other}) MsiCloseHandle(h);
    EXPECT_EQ(readFile(path), before);
}

TEST(MsiViewModify, AssignChecksRequiredColumnsAndNamesTheColumn) {
    TempDir dir;
    const std::string path = makePackage(dir, "req.msi");
    const MSIHANDLE database = open(path, MSIDBOPEN_TRANSACT);
    MSIHANDLE view = 0;
    ASSERT_EQ(MsiDatabaseOpenViewA(database, "SELECT * FROM `Property`", &view), ERROR_SUCCESS);
    ASSERT_EQ(MsiViewExecute(view, 0), ERROR_SUCCESS);
    const MSIHANDLE noValue = propertyRecord("Name", nullptr);
    // The row lacks Value, which makePackage declared NOT NULL.
    EXPECT_EQ(MsiViewModify(view, MSIMODIFY_ASSIGN, noValue), ERROR_INVALID_DATA);
    char column[8] = {};
    DWORD size = 0;
    // With size 0 the call reports MOREDATA and the length of the column name, 5 for Value; the
    // second call, with 8 bytes, returns the actual kind of error.
    EXPECT_EQ(MsiViewGetErrorA(view, column, &size), MSIDBERROR_MOREDATA);
    EXPECT_EQ(size, 5u);
    size = sizeof column;
    EXPECT_EQ(MsiViewGetErrorA(view, column, &size), MSIDBERROR_REQUIRED);
    EXPECT_STREQ(column, "Value");

    // Insert, then replace: one row with the second value.
    const MSIHANDLE first = propertyRecord("Name", "1");
    const MSIHANDLE second = propertyRecord("Name", "2");
    EXPECT_EQ(MsiViewModify(view, MSIMODIFY_ASSIGN, first), ERROR_SUCCESS);
    // Same key: the second ASSIGN replaces the first rather than adding a row.
    EXPECT_EQ(MsiViewModify(view, MSIMODIFY_ASSIGN, second), ERROR_SUCCESS);
    const MSIHANDLE existing = propertyRecord("Existing", "new");
    EXPECT_EQ(MsiViewModify(view, MSIMODIFY_ASSIGN, existing), ERROR_SUCCESS);
    // INSERT refuses a key that already exists, while UPDATE is not implemented at all.
    EXPECT_EQ(MsiViewModify(view, MSIMODIFY_INSERT, existing), ERROR_FUNCTION_FAILED);
    EXPECT_EQ(MsiViewModify(view, MSIMODIFY_UPDATE, existing), ERROR_CALL_NOT_IMPLEMENTED);
    ASSERT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    for (MSIHANDLE h : {noValue, first, second, existing, view, database}) MsiCloseHandle(h);
    // Existing was overwritten, and Name holds only its second value.
    EXPECT_THAT(exportedRows(path, "Property"), UnorderedElementsAre("Existing\tnew", "Name\t2"));
}

TEST(MsiView, ViewOpenedBeforeCommitKeepsWorkingAfterIt) {
    TempDir dir;
    const std::string path = makePackage(dir, "commit.msi");
    const MSIHANDLE database = open(path, MSIDBOPEN_TRANSACT);
    for (const char* name : {"A", "B", "C"}) {
        const MSIHANDLE row = propertyRecord(name, "v");
        ASSERT_EQ(assign(database, "Property", row), ERROR_SUCCESS);
        MsiCloseHandle(row);
    }
    MSIHANDLE view = 0;
    ASSERT_EQ(MsiDatabaseOpenViewA(database, "SELECT `Property` FROM `Property`", &view), ERROR_SUCCESS);
    ASSERT_EQ(MsiViewExecute(view, 0), ERROR_SUCCESS);
    std::vector<std::string> seen;
    MSIHANDLE record = 0;
    ASSERT_EQ(MsiViewFetch(view, &record), ERROR_SUCCESS);
    seen.push_back(stringField(record, 1));
    // Committing between fetches must not invalidate the view or its records.
    ASSERT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    // The record fetched before the commit is still readable.
    EXPECT_EQ(stringField(record, 1), seen.front());
    MsiCloseHandle(record);
    // Fetching continues with the rows not yet read; their order is not fixed, hence the unordered
    // match.
    while (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
        seen.push_back(stringField(record, 1));
        MsiCloseHandle(record);
    }
    EXPECT_THAT(seen, UnorderedElementsAre("Existing", "A", "B", "C"));
    // Once the view is exhausted, further fetches keep reporting no more items.
    EXPECT_EQ(MsiViewFetch(view, &record), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(MsiViewClose(view), ERROR_SUCCESS);
    MsiCloseHandle(view);
    MsiCloseHandle(database);
}

TEST(MsiMerge, ConflictFailsWithoutCrashAndEqualStreamsAreNoConflict) {
    TempDir dir;
    const std::string target = makePackage(dir, "target.msi");
    const std::string source = makePackage(dir, "source.msi");
    // A 3000-byte file gives both packages an identical stream in the Binary row named blob.
    writeFile(dir.file("blob"), std::string(3000, 'x'));
    for (const auto& path : {target, source}) {
        const MSIHANDLE database = open(path, MSIDBOPEN_TRANSACT);
        const MSIHANDLE binary = MsiCreateRecord(2);
        MsiRecordSetStringA(binary, 1, "blob");
        ASSERT_EQ(MsiRecordSetStreamA(binary, 2, dir.file("blob").c_str()), ERROR_SUCCESS);
        ASSERT_EQ(assign(database, "Binary", binary), ERROR_SUCCESS);
        MsiDatabaseCommit(database);
        MsiCloseHandle(binary);
        MsiCloseHandle(database);
    }
    {  // the same rows on both sides merge cleanly
        const MSIHANDLE database = open(target, MSIDBOPEN_TRANSACT);
        const MSIHANDLE merge = open(source, MSIDBOPEN_READONLY);
        // Rows that are equal on both sides, streams included, are no conflict; the target is then
        // closed without a commit.
        EXPECT_EQ(MsiDatabaseMergeA(database, merge, nullptr), ERROR_SUCCESS);
        MsiCloseHandle(merge);
        MsiCloseHandle(database);
    }
    {  // a conflicting value fails the merge, but new rows and tables still arrive
        // The source now differs from the target in the value of Existing, and it also has a new
        // row and a new table.
        const MSIHANDLE database = open(source, MSIDBOPEN_TRANSACT);
        ASSERT_EQ(sql(database, "UPDATE `Property` SET `Value` = 'other' WHERE `Property` = 'Existing'"),
                  ERROR_SUCCESS);
        ASSERT_EQ(sql(database, "INSERT INTO `Property` (`Property`, `Value`) VALUES ('New', 'n')"), ERROR_SUCCESS);
        ASSERT_EQ(sql(database, "CREATE TABLE `Extra` (`K` SHORT NOT NULL PRIMARY KEY `K`)"), ERROR_SUCCESS);
        ASSERT_EQ(sql(database, "INSERT INTO `Extra` (`K`) VALUES (7)"), ERROR_SUCCESS);
        MsiDatabaseCommit(database);
        MsiCloseHandle(database);
    }
    const MSIHANDLE database = open(target, MSIDBOPEN_TRANSACT);
    const MSIHANDLE merge = open(source, MSIDBOPEN_READONLY);
    // The conflict on Existing fails the merge each time, both with and without an error table.
    EXPECT_EQ(MsiDatabaseMergeA(database, merge, nullptr), ERROR_FUNCTION_FAILED);
    EXPECT_EQ(MsiDatabaseMergeA(database, merge, "MergeErrors"), ERROR_FUNCTION_FAILED);
    // The rows merged despite the failure survive the commit.
    ASSERT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    MsiCloseHandle(merge);
    MsiCloseHandle(database);
    // Existing keeps the target's value; only the rows without a conflict were taken.
    EXPECT_THAT(exportedRows(target, "Property"), UnorderedElementsAre("Existing\told", "New\tn"));
    EXPECT_THAT(exportedRows(target, "Extra"), ElementsAre("7"));
    // The error table lists the conflicting table with a count of 1.
    EXPECT_THAT(exportedRows(target, "MergeErrors"), ElementsAre("Property\t1"));
}

TEST(MsiText, ModifiedUtf8IsStoredLosslesslyOrRefused) {
    TempDir dir;
    // Each package gets its code page through the msibuild import in makePackage.
    const std::string utf8Package = makePackage(dir, "utf8.msi", 65001);
    const std::string ansiPackage = makePackage(dir, "ansi.msi", 1252);
    // "café Ж " then U+1F600 as the Java VM hands it over: a surrogate pair.
    const std::string javaText = "caf\xc3\xa9 \xd0\x96 \xed\xa0\xbd\xed\xb8\x80";
    // The same characters in standard UTF-8, which is how msiinfo reads them from the file.
    const std::string standardText = "caf\xc3\xa9 \xd0\x96 \xf0\x9f\x98\x80";

    MSIHANDLE database = open(utf8Package, MSIDBOPEN_TRANSACT);
    MSIHANDLE row = propertyRecord("Text", javaText.c_str());
    // A record keeps the caller's bytes as given; conversion happens only on the way to the file.
    EXPECT_EQ(stringField(row, 2), javaText);
    ASSERT_EQ(assign(database, "Property", row), ERROR_SUCCESS);
    ASSERT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    MsiCloseHandle(row);
    MsiCloseHandle(database);
    EXPECT_THAT(exportedRows(utf8Package, "Property"), UnorderedElementsAre("Existing\told", "Text\t" + standardText));

    // Read back through the API, the text is the caller's own again.
    database = open(utf8Package, MSIDBOPEN_READONLY);
    MSIHANDLE view = 0;
    ASSERT_EQ(MsiDatabaseOpenViewA(database, "SELECT `Value` FROM `Property` WHERE `Property` = 'Text'", &view),
              ERROR_SUCCESS);
    ASSERT_EQ(MsiViewExecute(view, 0), ERROR_SUCCESS);
    ASSERT_EQ(MsiViewFetch(view, &row), ERROR_SUCCESS);
    // Reading back converts the stored text to the surrogate-pair form it arrived in.
    EXPECT_EQ(stringField(row, 1), javaText);
    for (MSIHANDLE h : {row, view, database}) MsiCloseHandle(h);

    // Under code page 1252 Latin text is fine, Cyrillic is refused by column.
    database = open(ansiPackage, MSIDBOPEN_TRANSACT);
    // This Latin text fits code page 1252, so the row is accepted.
    row = propertyRecord("Latin", "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(assign(database, "Property", row), ERROR_SUCCESS);
    MsiCloseHandle(row);
    row = propertyRecord("Cyrillic", "\xd0\x96");
    // A view of its own is needed so that MsiViewGetErrorA can name the failing column.
    ASSERT_EQ(MsiDatabaseOpenViewA(database, "SELECT * FROM `Property`", &view), ERROR_SUCCESS);
    ASSERT_EQ(MsiViewExecute(view, 0), ERROR_SUCCESS);
    EXPECT_EQ(MsiViewModify(view, MSIMODIFY_ASSIGN, row), ERROR_INVALID_DATA);
    char column[16];
    DWORD size = sizeof column;
    // INVALIDARG marks a value the code page cannot represent, as opposed to a missing one.
    EXPECT_EQ(MsiViewGetErrorA(view, column, &size), MSIDBERROR_INVALIDARG);
    EXPECT_STREQ(column, "Value");
    // The refused row left nothing behind; only the Latin row is added.
    MsiDatabaseCommit(database);
    for (MSIHANDLE h : {row, view, database}) MsiCloseHandle(h);
    EXPECT_THAT(exportedRows(ansiPackage, "Property"),
                UnorderedElementsAre("Existing\told", "Latin\tcaf\xc3\xa9 \xe2\x82\xac"));

    // Text no database can hold is refused where it enters.
    row = MsiCreateRecord(1);
    // Each of these byte strings must be refused by MsiRecordSetStringA itself, with no database
    // involved; streaming it into the message names the one that got through.
    for (const char* bad : {"a\xc0\x80z", "\xff", "\xed\xa0\xbd", "\xe2\x82", "\xc1\xbf"}) {
        EXPECT_EQ(MsiRecordSetStringA(row, 1, bad), ERROR_INVALID_PARAMETER) << bad;
    }
    MsiCloseHandle(row);
}

TEST(MsiRecord, StreamsAreReadOnFromWhereTheLastReadStopped) {
    TempDir dir;
    std::string data(3000, '\0');
    // Multiplying by 7 and truncating to char spreads the bytes over the full range, zeros
    // included: byte 0 is 0, and byte 37 is 259 mod 256, which is 3.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    writeFile(dir.file("data"), data);
    const MSIHANDLE record = MsiCreateRecord(2);
    ASSERT_EQ(MsiRecordSetStreamA(record, 2, dir.file("data").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(MsiRecordDataSize(record, 2), 3000u);
    std::string read;
    char chunk[1024];
    DWORD got = 0;
    // Reads continue where the last one stopped, so 3000 bytes come as 1024, 1024 and 952, and the
    // short last read ends the loop.
    do {
        got = sizeof chunk;
        ASSERT_EQ(MsiRecordReadStream(record, 2, chunk, &got), ERROR_SUCCESS);
        read.append(chunk, got);
    } while (got == sizeof chunk);
    EXPECT_EQ(read, data);
    // A null path rewinds.
    ASSERT_EQ(MsiRecordSetStreamA(record, 2, nullptr), ERROR_SUCCESS);
    got = 10;
    ASSERT_EQ(MsiRecordReadStream(record, 2, chunk, &got), ERROR_SUCCESS);
    EXPECT_EQ(std::string(chunk, got), data.substr(0, 10));
    // A missing file fails the set.
    EXPECT_EQ(MsiRecordSetStreamA(record, 2, dir.file("absent").c_str()), ERROR_FILE_NOT_FOUND);
    MsiRecordSetInteger(record, 1, 4);
    got = 10;
    // Field 1 holds an integer, which can't be read as a stream.
    EXPECT_EQ(MsiRecordReadStream(record, 1, chunk, &got), ERROR_INVALID_DATATYPE);
    MsiCloseHandle(record);
}

TEST(MsiRecord, GetStringFollowsTheBufferRules) {
    const MSIHANDLE record = MsiCreateRecord(3);
    MsiRecordSetStringA(record, 1, "abcdef");
    MsiRecordSetInteger(record, 2, -42);
    char small[4];
    DWORD size = sizeof small;
    // Four bytes hold three characters and a terminator; size reports the full length, 6.
    EXPECT_EQ(MsiRecordGetStringA(record, 1, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(small, "abc");
    size = 0;
    // A null buffer just reports the length, with success.
    EXPECT_EQ(MsiRecordGetStringA(record, 1, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    // Integers read back as decimal text.
    EXPECT_EQ(stringField(record, 2), "-42");
    EXPECT_EQ(stringField(record, 3), "");
    EXPECT_EQ(MsiRecordIsNull(record, 3), 1);
    // Field 9 is past the record's three fields yet still reads as null, while setting it, below,
    // fails.
    EXPECT_EQ(MsiRecordIsNull(record, 9), 1);
    EXPECT_EQ(MsiRecordGetInteger(record, 3), MSI_NULL_INTEGER);
    // An integer field's data size is that of an int.
    EXPECT_EQ(MsiRecordDataSize(record, 2), sizeof(int));
    EXPECT_EQ(MsiRecordSetStringA(record, 9, "x"), ERROR_INVALID_PARAMETER);
    // Clearing keeps the record but nulls every field.
    EXPECT_EQ(MsiRecordClearData(record), ERROR_SUCCESS);
    EXPECT_EQ(MsiRecordIsNull(record, 1), 1);
    MsiCloseHandle(record);
}

TEST(MsiDiagnostics, LibmsiWarningsStayOffStandardError) {
    TempDir dir;
    const MSIHANDLE database = open(makePackage(dir, "quiet.msi"), MSIDBOPEN_READONLY);
    ::testing::internal::CaptureStderr();
    MSIHANDLE view = 0;
    EXPECT_NE(MsiDatabaseOpenViewA(database, "SELECT * FROM `Missing`", &view), ERROR_SUCCESS);
    EXPECT_NE(MsiDatabaseOpenViewA(database, "SELEKT nonsense", &view), ERROR_SUCCESS);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    MsiCloseHandle(database);
}

TEST(MsiMerge, IntoANewDatabaseCreatesEveryTableAndKeepsWorking) {
    TempDir dir;
    const std::string source = makePackage(dir, "source.msi");
    {  // tables of several kinds, so that creating them interleaves with inserting rows
        const MSIHANDLE database = open(source, MSIDBOPEN_TRANSACT);
        for (const char* table : {"A", "B", "C", "D"}) {
            // Each table is created and filled before the next one is created.
            ASSERT_EQ(sql(database, std::string("CREATE TABLE `") + table +
                                        "` (`K` CHAR(20) NOT NULL, `N` SHORT PRIMARY KEY `K`)"),
                      ERROR_SUCCESS);
            ASSERT_EQ(sql(database, std::string("INSERT INTO `") + table + "` (`K`, `N`) VALUES ('k', 1)"),
                      ERROR_SUCCESS);
        }
        MsiDatabaseCommit(database);
        MsiCloseHandle(database);
    }
    const std::string target = dir.file("new.msi");
    // A newly created, uncommitted database is the merge target.
    const MSIHANDLE database = open(target, MSIDBOPEN_CREATE);
    const MSIHANDLE merge = open(source, MSIDBOPEN_READONLY);
    ASSERT_EQ(MsiDatabaseMergeA(database, merge, nullptr), ERROR_SUCCESS);
    const MSIHANDLE row = propertyRecord("After", "merge");
    // The database must still accept rows after the merge, and again after a further CREATE TABLE;
    // the second ASSIGN replaces the first.
    EXPECT_EQ(assign(database, "Property", row), ERROR_SUCCESS);
    EXPECT_EQ(sql(database, "CREATE TABLE `E` (`K` CHAR(20) NOT NULL PRIMARY KEY `K`)"), ERROR_SUCCESS);
    EXPECT_EQ(assign(database, "Property", row), ERROR_SUCCESS);
    ASSERT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    for (MSIHANDLE h : {row, merge, database}) MsiCloseHandle(h);
    // The last table created in the source arrives with its row.
    EXPECT_THAT(exportedRows(target, "D"), ElementsAre("k\t1"));
    EXPECT_THAT(exportedRows(target, "Property"), UnorderedElementsAre("Existing\told", "After\tmerge"));
}

TEST(MsiViewModify, ShortColumnOverflowIsRefusedWithoutAPartialRow) {
    TempDir dir;
    const std::string path = makePackage(dir, "short.msi");
    const MSIHANDLE database = open(path, MSIDBOPEN_TRANSACT);
    ASSERT_EQ(sql(database,
                  "CREATE TABLE `F` (`K` CHAR(20) NOT NULL, `S` SHORT NOT NULL, `L` SHORT NOT NULL "
                  "PRIMARY KEY `K`)"),
              ERROR_SUCCESS);
    MSIHANDLE view = 0;
    ASSERT_EQ(MsiDatabaseOpenViewA(database, "SELECT * FROM `F`", &view), ERROR_SUCCESS);
    ASSERT_EQ(MsiViewExecute(view, 0), ERROR_SUCCESS);
    const MSIHANDLE row = MsiCreateRecord(3);
    MsiRecordSetStringA(row, 1, "k");
    // 70000 does not fit a SHORT column.
    MsiRecordSetInteger(row, 2, 70000);
    MsiRecordSetInteger(row, 3, 1);
    EXPECT_EQ(MsiViewModify(view, MSIMODIFY_ASSIGN, row), ERROR_INVALID_DATA);
    char column[8];
    DWORD size = sizeof column;
    // The error names S, the first bad column, while L holds a valid 1.
    EXPECT_EQ(MsiViewGetErrorA(view, column, &size), MSIDBERROR_OVERFLOW);
    EXPECT_STREQ(column, "S");
    ASSERT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    for (MSIHANDLE h : {row, view, database}) MsiCloseHandle(h);
    // No partial row was stored: the table is empty after the commit.
    EXPECT_THAT(exportedRows(path, "F"), ElementsAre());
}

TEST(MsiDatabase, CommitThatCannotWriteTheFileFailsAndKeepsTheChanges) {
    TempDir dir;
    const std::string path = dir.file("blocked.msi");
    const MSIHANDLE database = open(path, MSIDBOPEN_CREATE);
    ASSERT_EQ(sql(database, "CREATE TABLE `T` (`K` CHAR(20) NOT NULL PRIMARY KEY `K`)"), ERROR_SUCCESS);
    std::filesystem::create_directory(path);  // something now stands where the package goes
    // The commit can't write over the directory and reports a create failure.
    EXPECT_EQ(MsiDatabaseCommit(database), ERROR_CREATE_FAILED);
    std::filesystem::remove(path);
    // The failed commit kept the pending table, so once the path is free the retry writes it.
    EXPECT_EQ(MsiDatabaseCommit(database), ERROR_SUCCESS);
    MsiCloseHandle(database);
    EXPECT_THAT(exportedRows(path, "T"), ElementsAre());
    MSIHANDLE again = 0;
    std::filesystem::create_directory(dir.file("dir.msi"));
    // Creating a database at a directory's path fails at open.
    EXPECT_EQ(MsiOpenDatabaseA(dir.file("dir.msi").c_str(), MSIDBOPEN_CREATE, &again), ERROR_CREATE_FAILED);
}
