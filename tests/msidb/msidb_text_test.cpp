// Text beyond ASCII through the database layer, as the Java VM hands it over (modified
// UTF-8): table text and package paths survive a code-page package, counts are in UTF-8
// bytes, and malformed text is refused without losing what was there. The same checks
// run on the stand-in here and on the system's msi.dll under Wine.
#include "msidb/database.h"
#include "msidb/summary_information.h"
#include "msidb/tables.h"
#include "tests/msidb/table_rows.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace msidb;
using namespace testsupport;

namespace {

// In code page 1252, the template's: u-umlaut, sharp s, euro sign, n-tilde.
const std::string kGreeting =
    "Gr\xc3\xbc\xc3\x9f"
    "e \xe2\x82\xac \xc3\xb1";

std::string fieldText(MSIHANDLE record, char* buffer, DWORD& size, UINT& result) {
    result = MsiRecordGetStringA(record, 1, buffer, &size);
    return buffer ? std::string(buffer) : std::string();
}

}  // namespace

TEST(Text, NonAsciiTableTextAndPackagePathSurvive) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / utf8Path("Pak\xc3\xa9t \xc3\xbc");
    std::filesystem::create_directory(folder);
    const std::string package = utf8Text(folder / utf8Path("Gr\xc3\xbc\xc3\x9f"
                                                           "e.msi"));
    {
        Database database(package, OpenMode::Create);
        database.merge(std::string(QUENLO_TEST_BASEDIR) + "/Templates/EmptyInstaller.msi");
        PropertyTable(database).save(PropertyRow("Greeting", kGreeting));
        {
            SummaryInformation summary(database);
            summary.setProperty(2,
                                "Pr\xc3\xbc"
                                "fung");
        }
        database.commit();
        database.close();
    }
    // The file carries its Unicode name, not the bytes read in some code page.
    EXPECT_TRUE(std::filesystem::exists(utf8Path(package)));
    {
        Database database(package, OpenMode::ReadOnly);
        EXPECT_EQ(PropertyTable(database).find("Greeting").value(), kGreeting);
    }
    EXPECT_THAT(tableRows(package, "Property"), ::testing::Contains("Greeting\t" + kGreeting));
    // Where asked, the package is left for a reader on the other side of Wine.
    if (const char* copy = std::getenv("QUENLO_TEXT_PACKAGE_COPY")) {
        std::filesystem::copy_file(utf8Path(package), utf8Path(copy),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

TEST(Text, StringCountsAreUtf8BytesAndMalformedTextIsRefused) {
    const MSIHANDLE record = MsiCreateRecord(1);
    ASSERT_NE(record, 0u);
    // Modified UTF-8: a supplementary character as two three-byte surrogates.
    const std::string text = "\xc3\xbc\xed\xa0\xb4\xed\xb4\x9e";
    ASSERT_EQ(MsiRecordSetStringA(record, 1, text.c_str()), ERROR_SUCCESS);

    char probe[1] = {'\0'};
    DWORD size = 0;
    UINT result = 0;
    fieldText(record, probe, size, result);
    EXPECT_EQ(result, ERROR_MORE_DATA);
    EXPECT_EQ(size, text.size());
    size = 0;
    EXPECT_EQ(MsiRecordGetStringA(record, 1, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, text.size());

    std::string buffer(text.size(), 'x');  // no room for the terminating NUL
    size = static_cast<DWORD>(buffer.size());
    fieldText(record, buffer.data(), size, result);
    EXPECT_EQ(result, ERROR_MORE_DATA);
    EXPECT_EQ(size, text.size());

    buffer.assign(text.size() + 1, 'x');
    size = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(fieldText(record, buffer.data(), size, result), text);
    EXPECT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(size, text.size());

    // A cut sequence, a stray continuation byte, and the Java VM's NUL (which would end a
    // C string early): refused, and the field keeps its text.
    for (const char* bad : {"ab\xc3", "\x80z", "a\xc0\x80z"}) {
        EXPECT_EQ(MsiRecordSetStringA(record, 1, bad), ERROR_INVALID_PARAMETER) << bad;
        size = static_cast<DWORD>(buffer.size());
        EXPECT_EQ(fieldText(record, buffer.data(), size, result), text);
    }
    EXPECT_EQ(MsiCloseHandle(record), ERROR_SUCCESS);
}
