/*
 * Tests session handles made by QuenloSessionOpen over an open database: the active database they
 * hand out, the sizing rules of MsiGetTargetPathA and MsiGetPropertyA, property removal, and the
 * refusal of handles that are not sessions. Before each test the fixture builds a fresh package,
 * opens it transacted and opens a session on it. TearDown closes only the handles that are still
 * nonzero, so a test that closes one itself must reset the field to 0.
 */
#include "platform/msi/session.h"
#include "tests/platform/msi_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace testsupport;

namespace {

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = makePackage(dir, "s.msi");
        ASSERT_EQ(MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_TRANSACT, &database), ERROR_SUCCESS);
        ASSERT_EQ(QuenloSessionOpen(database, &install), ERROR_SUCCESS);
        ASSERT_NE(install, 0u);
    }
    void TearDown() override {
        if (install) {
            EXPECT_EQ(MsiCloseHandle(install), ERROR_SUCCESS);
        }
        if (database) {
            EXPECT_EQ(MsiCloseHandle(database), ERROR_SUCCESS);
        }
    }

    TempDir dir;
    MSIHANDLE database = 0;
    MSIHANDLE install = 0;
};

}  // namespace

TEST_F(Session, ActiveDatabaseIsTheSessionsPackageAndOutlivesTheHostsHandle) {
    // Closing the host's handle first shows that the active database keeps the package open on its
    // own.
    ASSERT_EQ(MsiCloseHandle(database), ERROR_SUCCESS);
    database = 0;
    const MSIHANDLE active = MsiGetActiveDatabase(install);
    ASSERT_NE(active, 0u);
    // MsiGetActiveDatabase hands out a new handle, which the caller must close.
    EXPECT_NE(active, install);
    EXPECT_EQ(sql(active, "INSERT INTO `Property` (`Property`, `Value`) VALUES ('New', 'v')"), ERROR_SUCCESS);
    MSIHANDLE view = 0;
    ASSERT_EQ(MsiDatabaseOpenViewA(active, "SELECT `Value` FROM `Property` WHERE `Property` = 'Existing'", &view),
              ERROR_SUCCESS);
    ASSERT_EQ(MsiViewExecute(view, 0), ERROR_SUCCESS);
    MSIHANDLE record = 0;
    ASSERT_EQ(MsiViewFetch(view, &record), ERROR_SUCCESS);
    char value[16];
    DWORD size = sizeof value;
    EXPECT_EQ(MsiRecordGetStringA(record, 1, value, &size), ERROR_SUCCESS);
    EXPECT_STREQ(value, "old");
    MsiCloseHandle(record);
    MsiCloseHandle(view);
    EXPECT_EQ(MsiCloseHandle(active), ERROR_SUCCESS);
    // A second active database is another handle on the same package.
    const MSIHANDLE again = MsiGetActiveDatabase(install);
    // The 'New' row inserted through the first handle is visible here, so inserting the same key
    // again fails.
    EXPECT_EQ(sql(again, "INSERT INTO `Property` (`Property`, `Value`) VALUES ('New', 'w')"), ERROR_FUNCTION_FAILED);
    EXPECT_EQ(MsiCloseHandle(again), ERROR_SUCCESS);
}

TEST_F(Session, TargetPathTwoCallProtocol) {
    const std::string path = "/target/Program Files/App/";
    ASSERT_EQ(QuenloSessionSetFolderPath(install, "APPDIR", path.c_str()), ERROR_SUCCESS);
    // The path is 26 characters long, so the calls below pass sizes of 0, 27 and then 26.
    const DWORD length = static_cast<DWORD>(path.size());

    // First call: an empty buffer of size 0 asks for the length.
    char empty[1] = {'x'};
    DWORD size = 0;
    EXPECT_EQ(MsiGetTargetPathA(install, "APPDIR", empty, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, length);
    // A zero-size buffer is left untouched, not even given a terminator.
    EXPECT_EQ(empty[0], 'x');
    // Second call with the length plus one.
    std::string buffer(length + 1, '?');
    size = length + 1;
    EXPECT_EQ(MsiGetTargetPathA(install, "APPDIR", buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, length);
    EXPECT_STREQ(buffer.c_str(), path.c_str());
    // One short: what fits, terminated.
    size = length;
    // With 26 slots only 25 characters fit before the terminator, and size still reports the full
    // 26.
    EXPECT_EQ(MsiGetTargetPathA(install, "APPDIR", buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, length);
    EXPECT_EQ(std::string(buffer.c_str()), path.substr(0, length - 1));
    // No buffer: the length only.
    size = 0;
    // Unlike a zero-size buffer, a null buffer gives ERROR_SUCCESS.
    EXPECT_EQ(MsiGetTargetPathA(install, "APPDIR", nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, length);

    // Folder names are matched case-sensitively, so the lower-case name is unknown.
    EXPECT_EQ(MsiGetTargetPathA(install, "appdir", buffer.data(), &size), ERROR_DIRECTORY);
    EXPECT_EQ(MsiGetTargetPathA(install, "APPDIR", buffer.data(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MsiGetTargetPathA(install, nullptr, buffer.data(), &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(QuenloSessionSetFolderPath(install, "", "/x/"), ERROR_INVALID_PARAMETER);
}

TEST_F(Session, PropertiesReadEmptyUntilSetAndEmptyRemoves) {
    char value[32] = "junk";
    DWORD size = sizeof value;
    // An unset property is not an error: the buffer is overwritten with an empty string.
    EXPECT_EQ(MsiGetPropertyA(install, "Missing", value, &size), ERROR_SUCCESS);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(size, 0u);

    EXPECT_EQ(MsiSetPropertyA(install, "NAME", "value"), ERROR_SUCCESS);
    size = sizeof value;
    EXPECT_EQ(MsiGetPropertyA(install, "NAME", value, &size), ERROR_SUCCESS);
    EXPECT_STREQ(value, "value");
    EXPECT_EQ(size, 5u);
    size = 3;
    // Size 3 leaves room for two characters and the terminator.
    EXPECT_EQ(MsiGetPropertyA(install, "NAME", value, &size), ERROR_MORE_DATA);
    EXPECT_STREQ(value, "va");

    EXPECT_EQ(MsiSetPropertyA(install, "NAME", ""), ERROR_SUCCESS);
    size = sizeof value;
    EXPECT_EQ(MsiGetPropertyA(install, "NAME", value, &size), ERROR_SUCCESS);
    EXPECT_STREQ(value, "");
    // A null name gives ERROR_FUNCTION_FAILED rather than ERROR_INVALID_PARAMETER.
    EXPECT_EQ(MsiSetPropertyA(install, nullptr, "v"), ERROR_FUNCTION_FAILED);
}

TEST_F(Session, OtherHandlesAreNotSessions) {
    char value[8];
    DWORD size = sizeof value;
    // Zero, a database handle and a value never issued must all be refused.
    for (const MSIHANDLE handle : {MSIHANDLE(0), database, MSIHANDLE(0xdead)}) {
        EXPECT_EQ(MsiGetActiveDatabase(handle), 0u);
        EXPECT_EQ(MsiGetTargetPathA(handle, "APPDIR", value, &size), ERROR_INVALID_HANDLE);
        EXPECT_EQ(MsiGetPropertyA(handle, "X", value, &size), ERROR_INVALID_HANDLE);
        EXPECT_EQ(MsiSetPropertyA(handle, "X", "1"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(QuenloSessionSetFolderPath(handle, "APPDIR", "/"), ERROR_INVALID_HANDLE);
    }
    MSIHANDLE session = 0;
    // A session handle is not a database, so it can't open a session; a null out-pointer is
    // checked even when the database is valid.
    EXPECT_EQ(QuenloSessionOpen(install, &session), ERROR_INVALID_HANDLE);
    EXPECT_EQ(QuenloSessionOpen(database, nullptr), ERROR_INVALID_PARAMETER);
}
