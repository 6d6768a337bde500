// The database layer: classes, messages and codes, and what reaches the file
// as msitools reads it.
#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/record_set.h"
#include "msidb/rows/action_row.h"
#include "msidb/summary_information.h"
#include "msidb/tables.h"
#include "msidb/view.h"
#include "tests/platform/msi_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace msidb;
using namespace testsupport;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

void expectThrows(const std::function<void()>& action, const std::string& message, std::uint32_t code) {
    try {
        action();
        ADD_FAILURE() << "expected MsiException \"" << message << "\"";
    } catch (const MsiException& error) {
        EXPECT_EQ(std::string(error.what()), message);
        EXPECT_EQ(error.code(), code);
    }
}

void execute(Database& database, const std::string& sql) { View(database, sql).close(); }

const char* const kFileTable =
    "CREATE TABLE `File` (`File` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT "
    "NULL, `FileSize` LONG NOT NULL, `Version` CHAR(72), `Language` CHAR(20), `Attributes` SHORT, `Sequence` LONG "
    "NOT NULL PRIMARY KEY `File`)";
const char* const kMediaTable =
    "CREATE TABLE `Media` (`DiskId` SHORT NOT NULL, `LastSequence` LONG NOT NULL, `DiskPrompt` CHAR(64), "
    "`Cabinet` CHAR(255), `VolumeLabel` CHAR(32), `Source` CHAR(72) PRIMARY KEY `DiskId`)";
const char* const kFeatureComponents =
    "CREATE TABLE `FeatureComponents` (`Feature_` CHAR(38) NOT NULL, `Component_` CHAR(72) NOT NULL "
    "PRIMARY KEY `Feature_`, `Component_`)";

FileRow fileRow(const std::string& key, int sequence) {
    FileRow row;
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

}  // namespace

TEST(Database, OpenModesAndDestruction) {
    TempDir dir;
    const std::string path = makePackage(dir, "p.msi");
    // 3 and any unknown value open read-only: writes are refused.
    for (const auto mode : {OpenMode::ReadOnly, static_cast<OpenMode>(7)}) {
        Database database(path, mode);
        expectThrows([&] { PropertyTable(database).save(PropertyRow("X", "1")); }, "MsiViewModify() fails",
                     ERROR_ACCESS_DENIED);
    }
    expectThrows([&] { Database(dir.file("missing.msi"), OpenMode::Direct); }, "Cannot open msi", ERROR_OPEN_FAILED);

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
    EXPECT_THAT(exportedRows(path, "Property"), UnorderedElementsAre("Existing\told", "Dropped\t1"));
    EXPECT_THAT(exportedRows(dir.file("new.msi"), "Media"), ElementsAre());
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
    // A row missing its required value names the column, with the MSIDBERROR code.
    PropertyRow incomplete;
    incomplete.setProperty("Name");
    expectThrows([&] { view.modify(incomplete.handle(), MSIMODIFY_ASSIGN); }, "Value", MSIDBERROR_REQUIRED);
    PropertyRow noKey;
    noKey.setValue("v");
    expectThrows([&] { PropertyTable(database).save(noKey); }, "Property", MSIDBERROR_REQUIRED);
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
    Record empty;
    expectThrows([&] { empty.isNull(1); }, "An invalid or inactive handle was supplied", 0);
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
    expectThrows([&] { record.setStream(4, "/nonexistent/file"); }, "MsiRecordSetStream() fails", ERROR_FILE_NOT_FOUND);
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

// A stream that cannot reach its file is an error, not a short or missing file.
TEST(Record, StreamThatCannotBeWrittenIsReported) {
    TempDir dir;
    writeFile(dir.file("in"), std::string(3000, 'x'));
    Record record;
    record.create(1);
    record.setStream(1, dir.file("in"));
    const std::string noFolder = dir.file("missing/out");
    expectThrows([&] { record.readStreamToFile(1, noFolder); },
                 "Cannot write the stream to '" + noFolder + "': No such file or directory", 0);
    expectThrows([&] { record.readStreamToFile(1, "/dev/full"); },
                 "Cannot write the stream to '/dev/full': the write failed", 0);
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

TEST(SummaryInformation, TextAndIntegerPropertiesReachTheFile) {
    TempDir dir;
    const std::string path = makePackage(dir, "s.msi");
    {
        Database database(path, OpenMode::Transact);
        {
            SummaryInformation summary(database);
            summary.setProperty(2, "Installation Database");
            summary.setProperty(3, std::string("Sample"));
            summary.setProperty(4, "Norvo");
            summary.setProperty(9, "{12345678-1234-1234-1234-123456789ABC}");
            summary.setProperty(14, 110);
            summary.setProperty(15, 2);
            summary.setProperty(19, 2);
            expectThrows([&] { summary.setProperty(2, 5); }, "MsiSummaryInfoSetProperty() failed",
                         ERROR_DATATYPE_MISMATCH);
        }
        database.commit();
    }
    const std::string info = run("msiinfo suminfo '" + path + "'");
    for (const char* line : {"Title: Installation Database", "Subject: Sample", "Author: Norvo",
                             "Revision number (UUID): {12345678-1234-1234-1234-123456789ABC}", "Version: 110",
                             "Source: 2", "Security: 2"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << " in\n" << info;
    }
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
    EXPECT_THAT(exportedRows(path, "File"), ElementsAre("a.txt\tMain\tf.txt\t999\t1.0\t1033\t2\t1"));
    EXPECT_THAT(exportedRows(path, "Media"), ElementsAre("1\t3\t\t#media.cab\t\t"));
    EXPECT_THAT(exportedRows(path, "Property"), UnorderedElementsAre("Existing\treplaced", "Added\tnew"));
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
        EXPECT_FALSE(view.fetch(victim));
        view.close();
        database.commit();
    }
    std::vector<std::string> left;
    for (const std::string& row : exportedRows(path, "File")) left.push_back(row.substr(0, row.find('\t')));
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
    EXPECT_THAT(exportedRows(path, "Property"),
                UnorderedElementsAre("Existing\told", "Source\tnew", "Self\tkept", "Moved\ty"));
}

TEST(Tables, StreamRowsAndActionRows) {
    TempDir dir;
    const std::string path = makePackage(dir, "b.msi");
    writeFile(dir.file("payload.bin"), std::string(5000, 'q'));
    {
        Database database(path, OpenMode::Transact);
        Table(database, "Binary").save(StreamRow("payload", dir.file("payload.bin")));
        execute(database,
                "CREATE TABLE `CustomAction` (`Action` CHAR(72) NOT NULL, `Type` SHORT NOT NULL, `Source` CHAR(72), "
                "`Target` CHAR(255) PRIMARY KEY `Action`)");
        Table(database, "CustomAction").save(ActionRow("JavaAction", 1, "tavrin", "RunLaunchers"));
        StreamsTable streams(database);
        streams.save(StreamRow("media.cab", dir.file("payload.bin")));
        EXPECT_EQ(streams.find("media.cab").name(), "media.cab");
        EXPECT_EQ(streams.find("media.cab").data(), "");  // the data path is not loaded
        database.commit();
    }
    EXPECT_THAT(exportedRows(path, "CustomAction"), ElementsAre("JavaAction\t1\ttavrin\tRunLaunchers"));
    EXPECT_THAT(run("msiinfo streams '" + path + "'"), ::testing::HasSubstr("Binary.payload"));
    EXPECT_EQ(run("msiinfo extract '" + path + "' media.cab"), std::string(5000, 'q'));
    EXPECT_EQ(run("msiinfo extract '" + path + "' Binary.payload"), std::string(5000, 'q'));
}

TEST(Tables, TwentyThousandRowsReadBackByMsiinfo) {
    TempDir dir;
    const std::string path = makePackage(dir, "big.msi");
    {
        Database database(path, OpenMode::Transact);
        execute(database, kFileTable);
        FileTable files(database);
        for (int i = 1; i <= 20000; ++i) files.save(fileRow("file" + std::to_string(i), i));
        database.commit();
    }
    const auto rows = exportedRows(path, "File");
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
    {
        Database database(target, OpenMode::Transact);
        expectThrows([&] { database.merge(source); }, "MsiDatabaseMerge() failed", ERROR_FUNCTION_FAILED);
        expectThrows([&] { database.merge(dir.file("absent.msi")); }, "MsiOpenDatabase() for merge database failed",
                     ERROR_OPEN_FAILED);
        database.commit();
    }
    EXPECT_THAT(exportedRows(target, "Property"), UnorderedElementsAre("Existing\told", "Brought\tin"));
}

TEST(Database, NonAsciiTextReadBackByMsidump) {
    TempDir dir;
    const std::string path = makePackage(dir, "u.msi", 65001);
    // Modified UTF-8, as the Java VM delivers it: U+1D11E as a surrogate pair.
    const std::string clef = "\xed\xa0\xb4\xed\xb4\x9e";
    {
        Database database(path, OpenMode::Transact);
        PropertyTable(database).save(PropertyRow("Name",
                                                 "Gr\xc3\xbc\xc3\x9f"
                                                 "e " +
                                                     clef));
        EXPECT_EQ(PropertyTable(database).find("Name").value(),
                  "Gr\xc3\xbc\xc3\x9f"
                  "e " +
                      clef);
        database.commit();
    }
    run("cd '" + dir.path().string() + "' && mkdir -p dump && msidump -d dump '" + path + "' >/dev/null");
    EXPECT_NE(readFile(dir.file("dump/Property.idt"))
                  .find("Name\tGr\xc3\xbc\xc3\x9f"
                        "e \xf0\x9d\x84\x9e"),
              std::string::npos);
}
