// Merging on Windows goes through the system's Merge Module component. Where it is
// not registered (Wine has none), creating the engine fails with "class not
// registered", and a merge is refused with the builder's message before the package
// file is touched.
#include "builder/merge_module_support.h"
#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/tables.h"
#include "msidb/view.h"
#include "platform/merge/merge_module.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace testsupport;
namespace pm = platform::merge;

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(utf8Path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(MergeComponentMissing, EngineCreationReportsTheClassAsNotRegistered) {
    std::unique_ptr<pm::MergeEngine> engine;
    EXPECT_EQ(pm::createMergeEngine(engine), pm::kClassNotRegistered);
    EXPECT_EQ(engine, nullptr);
    // COM errors read as the system's text, without its line break; codes it has no text
    // for fall back to the builder's own forms.
    const std::string fileNotFound = pm::systemMessage(pm::hresultFromWin32(2));
    ASSERT_FALSE(fileNotFound.empty());
    EXPECT_NE(fileNotFound.back(), '\n');
    EXPECT_EQ(quenlo::comErrorMessage(pm::hresultFromWin32(2)), fileNotFound);
    EXPECT_EQ(quenlo::comErrorMessage(pm::hresult(0x80040213)), "IDispatch error #19");
}

TEST(MergeComponentMissing, MergeIsRefusedAndThePackageStaysAsItWas) {
    TempDir dir;
    // A non-ASCII folder: paths reach Windows as UTF-16.
    const std::string folder = dir.file("Pak\xc3\xa9t");
    std::filesystem::create_directory(utf8Path(folder));
    const std::string package = folder + "\\app.msi";
    {
        msidb::Database database(package, msidb::OpenMode::CreateDirect);
        msidb::View(database,
                    "CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` CHAR(0) NOT NULL "
                    "PRIMARY KEY `Property`)")
            .close();
        msidb::PropertyTable(database).save(msidb::PropertyRow("ProductName", "Sample"));
    }
    const std::string before = bytesOf(package);
    ASSERT_FALSE(before.empty());
    for (int round = 0; round < 2; ++round) {  // COM is left cleanly: a second attempt fails alike
        try {
            quenlo::mergeModuleIntoPackage(package, "module.msm", "Complete", "APPDIR");
            ADD_FAILURE() << "the merge was not refused";
        } catch (const msidb::MsiException& error) {
            EXPECT_STREQ(error.what(), "Cannot initialize MergeMod.dll. Check MergeMod.dll is registered.");
        }
    }
    EXPECT_EQ(bytesOf(package), before);
}
