// The database layer read back by msitools: summary information, streams, and text
// in a UTF-8 package as msidump writes it. Linux only: the tools run on the host.
#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/rows/action_row.h"
#include "msidb/summary_information.h"
#include "msidb/tables.h"
#include "msidb/view.h"
#include "tests/msidb/msidb_test_support.h"
#include "tests/platform/msi_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace msidb;
using namespace testsupport;
using ::testing::ElementsAre;

// A stream that cannot reach its file is an error, not a short or missing file.
TEST(Record, StreamThatCannotBeWrittenIsReported) {
    TempDir dir;
    writeFile(dir.file("in"), std::string(3000, 'x'));
    Record record;
    record.create(1);
    record.setStream(1, dir.file("in"));
    // The folder "missing" is never created, so opening the target fails and the expected message
    // carries the system's text for that error.
    const std::string noFolder = dir.file("missing/out");
    expectThrows([&] { record.readStreamToFile(1, noFolder); },
                 "Cannot write the stream to '" + noFolder + "': No such file or directory", 0);
    // /dev/full opens like any file but refuses every write, so this reaches the write failure
    // rather than the open failure. Both failures carry code 0.
    expectThrows([&] { record.readStreamToFile(1, "/dev/full"); },
                 "Cannot write the stream to '/dev/full': the write failed", 0);
}

TEST(SummaryInformation, TextAndIntegerPropertiesReachTheFile) {
    TempDir dir;
    const std::string path = makePackage(dir, "s.msi");
    {
        Database database(path, OpenMode::Transact);
        {
            SummaryInformation summary(database);
            // The expected lines below pair the property numbers with msiinfo's labels: 2 Title, 3
            // Subject, 4 Author, 9 Revision number, 14 Version, 15 Source, 19 Security.
            summary.setProperty(2, "Installation Database");
            summary.setProperty(3, std::string("Sample"));
            summary.setProperty(4, "Norvo");
            summary.setProperty(9, "{12345678-1234-1234-1234-123456789ABC}");
            summary.setProperty(14, 110);
            summary.setProperty(15, 2);
            summary.setProperty(19, 2);
            // Property 2 takes text, so an integer value is refused with ERROR_DATATYPE_MISMATCH
            // and nothing is written for it.
            expectThrows([&] { summary.setProperty(2, 5); }, "MsiSummaryInfoSetProperty() failed",
                         ERROR_DATATYPE_MISMATCH);
        }
        // Committed inside the scope, so the file is complete before msiinfo reads it after the
        // database is closed.
        database.commit();
    }
    // run returns the tool's standard output, and each expected line below is only searched for as
    // a substring, so order and extra lines do not matter.
    const std::string info = run("msiinfo suminfo '" + path + "'");
    for (const char* line : {"Title: Installation Database", "Subject: Sample", "Author: Norvo",
                             "Revision number (UUID): {12345678-1234-1234-1234-123456789ABC}", "Version: 110",
                             "Source: 2", "Security: 2"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << " in\n" << info;
    }
}

TEST(Tables, StreamRowsAndActionRows) {
    TempDir dir;
    const std::string path = makePackage(dir, "b.msi");
    writeFile(dir.file("payload.bin"), std::string(5000, 'q'));
    {
        Database database(path, OpenMode::Transact);
        // The file's 5000 bytes go in as a stream, which msiinfo lists as the table name joined to
        // the key by a dot: Binary.payload.
        Table(database, "Binary").save(StreamRow("payload", dir.file("payload.bin")));
        execute(database,
                "CREATE TABLE `CustomAction` (`Action` CHAR(72) NOT NULL, `Type` SHORT NOT NULL, `Source` CHAR(72), "
                "`Target` CHAR(255) PRIMARY KEY `Action`)");
        Table(database, "CustomAction").save(ActionRow("JavaAction", 1, "tavrin", "RunLaunchers"));
        // Rows saved here become streams named by their key alone, so msiinfo extracts this one as
        // media.cab without a table prefix.
        StreamsTable streams(database);
        streams.save(StreamRow("media.cab", dir.file("payload.bin")));
        EXPECT_EQ(streams.find("media.cab").name(), "media.cab");
        EXPECT_EQ(streams.find("media.cab").data(), "");  // the data path is not loaded
        database.commit();
    }
    // exportedRows gives one tab-joined line per row, so this checks all four columns and that the
    // table holds just this one row.
    EXPECT_THAT(exportedRows(path, "CustomAction"), ElementsAre("JavaAction\t1\ttavrin\tRunLaunchers"));
    EXPECT_THAT(run("msiinfo streams '" + path + "'"), ::testing::HasSubstr("Binary.payload"));
    EXPECT_EQ(run("msiinfo extract '" + path + "' media.cab"), std::string(5000, 'q'));
    EXPECT_EQ(run("msiinfo extract '" + path + "' Binary.payload"), std::string(5000, 'q'));
}

TEST(Database, NonAsciiTextReadBackByMsidump) {
    TempDir dir;
    // 65001 is the UTF-8 code page.
    const std::string path = makePackage(dir, "u.msi", 65001);
    // Modified UTF-8, as the Java VM delivers it: U+1D11E as a surrogate pair.
    const std::string clef = "\xed\xa0\xb4\xed\xb4\x9e";
    {
        Database database(path, OpenMode::Transact);
        PropertyTable(database).save(PropertyRow("Name",
                                                 "Gr\xc3\xbc\xc3\x9f"
                                                 "e " +
                                                     clef));
        // Read back through the layer, the value comes out as the same modified UTF-8 it went in
        // as, surrogate pair included.
        EXPECT_EQ(PropertyTable(database).find("Name").value(),
                  "Gr\xc3\xbc\xc3\x9f"
                  "e " +
                      clef);
        database.commit();
    }
    // msidump writes one .idt file per table into dump, and its console output is discarded.
    run("cd '" + dir.path().string() + "' && mkdir -p dump && msidump -d dump '" + path + "' >/dev/null");
    // In the dump the two three-byte surrogates appear as the single four-byte UTF-8 sequence of
    // U+1D11E.
    EXPECT_NE(readFile(dir.file("dump/Property.idt"))
                  .find("Name\tGr\xc3\xbc\xc3\x9f"
                        "e \xf0\x9d\x84\x9e"),
              std::string::npos);
}
