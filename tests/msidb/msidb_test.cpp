// The database layer: classes, messages and codes, and what reaches the file as
// another reader sees it (msitools on Linux, the system's msi.dll on Windows).
#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/record_set.h"
#include "msidb/rows/action_row.h"
#include "msidb/summary_information.h"
#include "msidb/tables.h"
#include "msidb/view.h"
#include "tests/msidb/msidb_test_support.h"
#include "tests/msidb/table_rows.h"
#include "tests/platform/msi_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using namespace msidb;
using namespace testsupport;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// A package file that is not there: Windows Installer (Wine's msi.dll at least) reports
// a generic failure where the stand-in reports the open that failed.
#if defined(_WIN32)
constexpr UINT kMissingPackage = ERROR_FUNCTION_FAILED;
#else
constexpr UINT kMissingPackage = ERROR_OPEN_FAILED;
#endif

}  // namespace

TEST(Database, OpenModesAndDestruction) {
    TempDir dir;
    const std::string path = makePackage(dir, "p.msi");
    // 3 and any unknown value open read-only: nothing written through them reaches the file.
    for (const auto mode : {OpenMode::ReadOnly, static_cast<OpenMode>(7)}) {
        Database database(path, mode);
#if defined(_WIN32)
        // Windows Installer takes the row into the open database and never writes it out.
        PropertyTable(database).save(PropertyRow("X", "1"));
#else
        expectThrows([&] { PropertyTable(database).save(PropertyRow("X", "1")); }, "MsiViewModify() fails",
                     ERROR_ACCESS_DENIED);
#endif
    }
    expectThrows([&] { Database(dir.file("missing.msi"), OpenMode::Direct); }, "Cannot open msi", kMissingPackage);

    {  // dropping an owned database commits it
        Database database(path, OpenMode::Direct);
        PropertyTable(database).save(PropertyRow("Dropped", "1"));
    }
    {  // close() does not commit, and the destructor does nothing more
        Database database(path, OpenMode::Transact);
        PropertyTable(database).save(PropertyRow("Closed", "1"));
        database.close();
    }
    {  // a wrapped handle is neither committed nor closed
        MSIHANDLE handle = 0;
        ASSERT_EQ(MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_TRANSACT, &handle), ERROR_SUCCESS);
        {
            Database wrapped(handle);
            PropertyTable(wrapped).save(PropertyRow("Wrapped", "1"));
        }
        EXPECT_EQ(MsiCloseHandle(handle), ERROR_SUCCESS);  // still alive, and never committed
    }
    {  // CreateDirect makes a new file
        Database database(dir.file("new.msi"), OpenMode::CreateDirect);
        execute(database, kMediaTable);
    }
    EXPECT_THAT(tableRows(path, "Property"), UnorderedElementsAre("Existing\told", "Dropped\t1"));
    EXPECT_THAT(tableRows(dir.file("new.msi"), "Media"), ElementsAre());
}

TEST(View, FailuresAndExhaustion) {
    TempDir dir;
    const std::string path = makePackage(dir, "v.msi");
    Database database(path, OpenMode::Transact);
    expectThrows([&] { View(database, "SELECT * FROM `Missing`"); }, "MsiDatabaseOpenView() fails",
                 ERROR_BAD_QUERY_SYNTAX);
    // A keyed table missing from the package cannot open its view.
    expectThrows([&] { FileTable(database).find("a.txt"); }, "MsiDatabaseOpenView() fails", ERROR_BAD_QUERY_SYNTAX);

    View view(database, "SELECT * FROM `Property`");
    Record record;
    EXPECT_TRUE(view.fetch(record));
    EXPECT_EQ(record.getString(1), "Existing");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(view.fetch(record));
        EXPECT_EQ(view.fetch(), 0u);
    }
    // A row missing its required value is refused. The stand-in names the column, with the
    // MSIDBERROR code; Windows Installer (Wine's msi.dll) refuses the call as a whole.
    PropertyRow incomplete;
    incomplete.setProperty("Name");
    PropertyRow noKey;
    noKey.setValue("v");
#if defined(_WIN32)
    expectThrows([&] { view.modify(incomplete.handle(), MSIMODIFY_ASSIGN); }, "MsiViewModify() fails",
                 ERROR_FUNCTION_FAILED);
    expectThrows([&] { PropertyTable(database).save(noKey); }, "MsiViewModify() fails", ERROR_FUNCTION_FAILED);
#else
    expectThrows([&] { view.modify(incomplete.handle(), MSIMODIFY_ASSIGN); }, "Value", MSIDBERROR_REQUIRED);
    expectThrows([&] { PropertyTable(database).save(noKey); }, "Property", MSIDBERROR_REQUIRED);
#endif
}

TEST(View, CloseFailureIsReportedButNeverDuringAnotherException) {
    TempDir dir;
    Database database(makePackage(dir, "c.msi"), OpenMode::Transact);
    expectThrows(
        [&] {
            View view(database, "SELECT * FROM `Property`");
            MsiCloseHandle(view.handle());  // makes the close fail
        },
        "MsiViewClose() fails", ERROR_INVALID_HANDLE);
    try {
        View view(database, "SELECT * FROM `Property`");
        MsiCloseHandle(view.handle());
        throw std::runtime_error("first");
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");  // the close failure was dropped, not raised over it
    }
    View view(database, "SELECT * FROM `Property`");
    MsiCloseHandle(view.handle());
    expectThrows([&] { view.close(); }, "MsiViewClose() fails", ERROR_INVALID_HANDLE);
}

TEST(Record, FieldsAndTheirFailures) {
    TempDir dir;
    Record empty;
#if !defined(_WIN32)
    // Windows Installer answers a dead handle with "not null" rather than ERROR_INVALID_HANDLE.
    expectThrows([&] { empty.isNull(1); }, "An invalid or inactive handle was supplied", 0);
#endif
    expectThrows([&] { empty.fieldCount(); }, "MsiRecordGetFieldCount fails", 0);
    expectThrows([&] { empty.setString(1, "x"); }, "MsiRecordSetString() fails", ERROR_INVALID_HANDLE);
    expectThrows([&] { empty.setInteger(1, 1); }, "MsiRecordSetInteger() fails", ERROR_INVALID_HANDLE);
    expectThrows([&] { empty.setStream(1, "/nonexistent"); }, "MsiRecordSetStream() fails", ERROR_INVALID_HANDLE);

    Record record;
    record.create(4);
    EXPECT_EQ(record.fieldCount(), 4u);
    record.setString(2, "");
    record.setString(3, std::string("abc"));
    EXPECT_EQ(record.getString(1), "");
    EXPECT_EQ(record.getString(2), "");
    EXPECT_EQ(record.getString(3), "abc");
    std::string out = "stale";
    record.getString(1, out);
    EXPECT_EQ(out, "");
    char buffer[8];
    DWORD size = sizeof buffer;
    EXPECT_STREQ(record.getString(3, buffer, size), "abc");
    size = 2;
    expectThrows([&] { record.getString(3, buffer, size); }, "MsiRecordGetString() fails", ERROR_MORE_DATA);
    EXPECT_EQ(record.getInteger(1), static_cast<int>(0x80000000));
    EXPECT_TRUE(record.isNull(1));
    expectThrows([&] { record.dataSize(1); }, "MsiRecordDataSize fails", 0);
    EXPECT_EQ(record.dataSize(3), 3u);
    expectThrows([&] { record.setStream(4, dir.file("absent")); }, "MsiRecordSetStream() fails", ERROR_FILE_NOT_FOUND);
    // A copy holds no record of its own.
    Record copy(record);
    EXPECT_EQ(copy.handle(), 0u);
}

TEST(Record, ReadStreamToFileInKilobyteChunks) {
    TempDir dir;
    for (const std::size_t length : {0u, 1500u, 2048u, 3000u}) {
        std::string data(length, '\0');
        for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<char>((i * 31) ^ (i >> 3));
        writeFile(dir.file("in"), data);
        Record record;
        record.create(1);
        record.setStream(1, dir.file("in"));
        record.readStreamToFile(1, dir.file("out"));
        EXPECT_EQ(readFile(dir.file("out")), data) << length;
    }
    Record noStream;
    noStream.create(1);
    noStream.readStreamToFile(1, dir.file("empty"));
    EXPECT_EQ(readFile(dir.file("empty")), "");
}

TEST(RecordSet, IteratesAndRefusesWithoutARow) {
    TempDir dir;
    Database database(makePackage(dir, "rs.msi"), OpenMode::Transact);
    PropertyTable(database).save(PropertyRow("Second", "2"));
    RecordSet rows(database, "SELECT Property, Value FROM Property");
    expectThrows([&] { rows.getString(1); }, "RecordSet is empty or not initialzed", 0);
    std::vector<std::string> seen;
    while (rows.next()) seen.push_back(rows.getString(1) + "=" + rows.getString(2));
    EXPECT_THAT(seen, UnorderedElementsAre("Existing=old", "Second=2"));
    expectThrows([&] { rows.getInteger(1); }, "RecordSet is empty or not initialzed", 0);
}

TEST(Tables, FindAllAndSave) {
    TempDir dir;
    const std::string path = makePackage(dir, "t.msi");
    {
        Database database(path, OpenMode::Transact);
        execute(database, kFileTable);
        execute(database, kMediaTable);
        execute(database, kFeatureComponents);

        MediaTable media(database);
        const Query byDisk = media.findQuery(1);
        EXPECT_EQ(byDisk.text, "SELECT * FROM `Media` WHERE `DiskId` = ?");
        EXPECT_EQ(byDisk.parameters.getInteger(1), 1);
        expectThrows([&] { media.find(1); }, "Record not found", 0);
        EXPECT_TRUE(media.all().empty());
        media.save(MediaRow(1, 3, "", "#media.cab", "", ""));
        const MediaRow loaded = media.find(1);
        EXPECT_EQ(loaded.lastSequence(), 3);
        EXPECT_EQ(loaded.cabinet(), "#media.cab");
        EXPECT_EQ(loaded.diskPrompt(), "");

        PropertyTable properties(database);
        const Query byName = properties.findQuery("ProductName");
        EXPECT_EQ(byName.text, "SELECT * FROM `Property` WHERE `Property` = ?");
        EXPECT_EQ(byName.parameters.getString(1), "ProductName");
        properties.save(PropertyRow("Existing", "replaced"));
        properties.save(PropertyRow("Added", "new"));
        EXPECT_EQ(properties.find("Existing").value(), "replaced");

        // Saving the same row object twice, changed in between, leaves one row.
        FileTable files(database);
        FileRow row = fileRow("a.txt", 1);
        files.save(row);
        row.setFileSize(999);
        files.save(row);
        const FileRow found = files.find("a.txt");
        EXPECT_EQ(found.fileSize(), 999);
        // Loaded file rows leave out Version, Language and Attributes.
        EXPECT_EQ(found.version(), "");
        EXPECT_EQ(found.language(), "");
        EXPECT_EQ(found.attributes(), 0);
        EXPECT_EQ(found.sequence(), 1);
        // A copy keeps the values but holds no record, and is refused by save.
        const FileRow copy(row);
        EXPECT_EQ(copy.fileSize(), 999);
        expectThrows([&] { files.save(copy); }, "Cannot save a row without a record", ERROR_INVALID_HANDLE);

        FeatureComponentsTable links(database);
        FeatureComponentRow link;
        link.setFeature("Main");
        for (const char* component : {"A", "B"}) {
            link.setComponent(component);
            links.save(link);
        }
        links.save(link);  // the same pair again adds nothing
        EXPECT_EQ(links.all().size(), 2u);
        EXPECT_EQ(links.find("Main").feature(), "Main");
        database.commit();
    }
    EXPECT_THAT(tableRows(path, "File"), ElementsAre("a.txt\tMain\tf.txt\t999\t1.0\t1033\t2\t1"));
    EXPECT_THAT(tableRows(path, "Media"), ElementsAre("1\t3\t\t#media.cab\t\t"));
    EXPECT_THAT(tableRows(path, "Property"), UnorderedElementsAre("Existing\treplaced", "Added\tnew"));
}

// Keys reach the database as parameters: quotes, backquotes and SQL fragments in a
// key find exactly the row with that key, and a missing one is "Record not found".
TEST(Tables, KeysWithQuotesFindTheirOwnRow) {
    TempDir dir;
    const std::string path = makePackage(dir, "q.msi");
    const std::vector<std::string> keys = {"it's", "back`quote", "x' OR '1'='1", "''", "a\"b", "semi;colon"};
    {
        Database database(path, OpenMode::Transact);
        execute(database, kFileTable);
        FileTable files(database);
        PropertyTable properties(database);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            files.save(fileRow(keys[i], static_cast<int>(i) + 1));
            properties.save(PropertyRow(keys[i], "value " + std::to_string(i)));
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(keys[i]);
            const FileRow found = files.find(keys[i]);
            EXPECT_EQ(found.file(), keys[i]);
            EXPECT_EQ(found.sequence(), static_cast<int>(i) + 1);
            EXPECT_EQ(properties.find(keys[i]).value(), "value " + std::to_string(i));
        }
        for (const char* absent : {"nobody' OR 'a'='a", "it''s", "`"})
            expectThrows([&] { files.find(absent); }, "Record not found", 0);
        // A view on the keyed query reaches that one row, for a delete by key.
        View view(database, files.findQuery("x' OR '1'='1"));
        Record victim;
        ASSERT_TRUE(view.fetch(victim));
        view.modify(victim.handle(), MSIMODIFY_DELETE);
        view.close();
        Record gone;
        EXPECT_FALSE(View(database, files.findQuery("x' OR '1'='1")).fetch(gone));
        database.commit();
    }
    std::vector<std::string> left;
    for (const std::string& row : tableRows(path, "File")) left.push_back(row.substr(0, row.find('\t')));
    EXPECT_THAT(left, UnorderedElementsAre("it's", "back`quote", "''", "a\"b", "semi;colon"));
}

// An assigned row shows the values of its source and lets go of its old record, so
// that what it shows and what a save would write never disagree.
TEST(Tables, AssignedRowsNeverSaveStaleValues) {
    TempDir dir;
    const std::string path = makePackage(dir, "c.msi");
    {
        Database database(path, OpenMode::Transact);
        PropertyTable properties(database);
        PropertyRow target("Target", "old");
        const PropertyRow source("Source", "new");
        target = source;
        EXPECT_EQ(target.property(), "Source");
        EXPECT_EQ(target.value(), "new");
        EXPECT_EQ(target.handle(), 0u);
        expectThrows([&] { properties.save(target); }, "Cannot save a row without a record", ERROR_INVALID_HANDLE);
        EXPECT_NE(source.handle(), 0u);
        properties.save(source);

        // Assigning a row to itself keeps its record, and it saves as before.
        PropertyRow self("Self", "kept");
        PropertyRow& alias = self;
        self = alias;
        properties.save(self);

        // Moving hands the record over: the moved-to row saves the moved values.
        PropertyRow moved("Old", "x");
        moved = PropertyRow("Moved", "y");
        properties.save(moved);
        database.commit();
    }
    EXPECT_THAT(tableRows(path, "Property"),
                UnorderedElementsAre("Existing\told", "Source\tnew", "Self\tkept", "Moved\ty"));
}

TEST(Tables, TwentyThousandRowsReadBack) {
    TempDir dir;
    const std::string path = makePackage(dir, "big.msi");
    {
        Database database(path, OpenMode::Transact);
        execute(database, kFileTable);
        FileTable files(database);
        for (int i = 1; i <= 20000; ++i) files.save(fileRow("file" + std::to_string(i), i));
        database.commit();
    }
    const auto rows = tableRows(path, "File");
    ASSERT_EQ(rows.size(), 20000u);
    std::set<std::string> keys;
    for (const auto& row : rows) keys.insert(row.substr(0, row.find('\t')));
    EXPECT_EQ(keys.size(), 20000u);
    EXPECT_TRUE(keys.count("file20000"));
}

TEST(Database, MergeWithAConflictingRowFails) {
    TempDir dir;
    const std::string target = makePackage(dir, "target.msi");
    const std::string source = makePackage(dir, "source.msi");
    {
        Database database(source, OpenMode::Transact);
        PropertyTable(database).save(PropertyRow("Existing", "conflicting"));
        PropertyTable(database).save(PropertyRow("Brought", "in"));
    }
    std::vector<std::string> merged;
    {
        Database database(target, OpenMode::Transact);
#if defined(_WIN32)
        // Wine's msi.dll reports a conflict only into a named error table; without one it
        // reads the missing name and crashes. The builder merges only into new packages.
        merged = {"Existing\told"};
#else
        expectThrows([&] { database.merge(source); }, "MsiDatabaseMerge() failed", ERROR_FUNCTION_FAILED);
        merged = {"Existing\told", "Brought\tin"};
#endif
        expectThrows([&] { database.merge(dir.file("absent.msi")); }, "MsiOpenDatabase() for merge database failed",
                     kMissingPackage);
        database.commit();
    }
    EXPECT_THAT(tableRows(target, "Property"), ::testing::UnorderedElementsAreArray(merged));
}
