/*
 * Tests dispatcher::targetPath and dispatcher::extractBinary on a package from makePackage with
 * one Binary row, named jorvet. The fixture holds three handles: the raw database handle, an
 * install session opened on it, and an msidb::Database wrapping the same handle. TearDown drops
 * the wrapper first, then closes the session and the database handle.
 */
#include "dispatcher/installer_access.h"
#include "msidb/msi_exception.h"
#include "platform/msi/session.h"
#include "tests/platform/msi_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace testsupport;

namespace {

class InstallerAccess : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = makePackage(dir, "p.msi");
        // The length 11 keeps the embedded zero byte, and 5000 more bytes follow it, so the
        // extracted copy must be byte-exact rather than cut at the first zero.
        writeFile(dir.file("data.bin"), std::string("binary\0data", 11) + std::string(5000, 'z'));
        MSIHANDLE database = 0;
        ASSERT_EQ(MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_TRANSACT, &database), ERROR_SUCCESS);
        handle = database;
        const MSIHANDLE record = MsiCreateRecord(2);
        MsiRecordSetStringA(record, 1, "jorvet");
        ASSERT_EQ(MsiRecordSetStreamA(record, 2, dir.file("data.bin").c_str()), ERROR_SUCCESS);
        ASSERT_EQ(sql(database, "INSERT INTO `Binary` (`Name`, `Data`) VALUES (?, ?)", record), ERROR_SUCCESS);
        MsiCloseHandle(record);
        ASSERT_EQ(QuenloSessionOpen(database, &install), ERROR_SUCCESS);
        wrapped = std::make_unique<msidb::Database>(database);
    }
    void TearDown() override {
        wrapped.reset();
        MsiCloseHandle(install);
        MsiCloseHandle(handle);
    }

    TempDir dir;
    MSIHANDLE handle = 0;
    MSIHANDLE install = 0;
    std::unique_ptr<msidb::Database> wrapped;
};

}  // namespace

// targetPath returns a set folder path unchanged, and an empty string for an unknown or empty
// folder name or for handle 0.
TEST_F(InstallerAccess, TargetPathOfResolvedFoldersOnly) {
    ASSERT_EQ(QuenloSessionSetFolderPath(install, "APPDIR", "/opt/Product/"), ERROR_SUCCESS);
    // 602 characters, so a path far past a few hundred characters must still come back whole.
    const std::string longPath = "/" + std::string(600, 'p') + "/";
    ASSERT_EQ(QuenloSessionSetFolderPath(install, "Long", longPath.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(dispatcher::targetPath(install, "APPDIR"), "/opt/Product/");
    EXPECT_EQ(dispatcher::targetPath(install, "Long"), longPath);
    EXPECT_EQ(dispatcher::targetPath(install, "Unknown"), "");
    EXPECT_EQ(dispatcher::targetPath(install, ""), "");
    EXPECT_EQ(dispatcher::targetPath(0, "APPDIR"), "");
}

TEST_F(InstallerAccess, ExtractsBinaryRowsByParameter) {
    dispatcher::extractBinary(*wrapped, "jorvet", dir.file("out.jar"));
    EXPECT_EQ(readFile(dir.file("out.jar")), readFile(dir.file("data.bin")));

    // A name that would change a pasted query finds nothing: the file is left empty.
    for (const std::string name : {"missing", "x' OR '1'='1", "jorvet' --", ""}) {
        writeFile(dir.file("none.jar"), "old contents");
        dispatcher::extractBinary(*wrapped, name, dir.file("none.jar"));
        EXPECT_EQ(readFile(dir.file("none.jar")), "") << name;
    }
    // An output path inside folders that do not exist makes extraction throw MsiException.
    EXPECT_THROW(dispatcher::extractBinary(*wrapped, "jorvet", dir.file("no/such/folder/x.jar")), msidb::MsiException);
}

// A database created empty has no Binary table, so the lookup itself fails and throws.
TEST(InstallerAccessFailures, PackageWithoutBinaryTableRaises) {
    TempDir dir;
    const std::string path = dir.file("empty.msi");
    MSIHANDLE database = 0;
    ASSERT_EQ(MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_CREATE, &database), ERROR_SUCCESS);
    {
        msidb::Database wrapped(database);
        EXPECT_THROW(dispatcher::extractBinary(wrapped, "jorvet", dir.file("x.jar")), msidb::MsiException);
    }
    // The wrapper leaves scope before the raw handle it wraps is closed.
    MsiCloseHandle(database);
}
