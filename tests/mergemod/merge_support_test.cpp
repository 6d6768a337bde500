// The builder's merge procedure without a JVM: the module cabinet embedded as a further
// medium, one stream and DiskId per module, messages of failing component calls.
#include "builder/build_context.h"
#include "builder/merge_module_support.h"
#include "msidb/msi_exception.h"
#include "msidb/view.h"
#include "tests/platform/msi_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kModules = QUENLO_TEST_MODULES;
std::string module(const std::string& name) { return kModules + "/" + name + ".msm"; }

// Builds a minimal package: a TARGETDIR to INSTALLDIR ("App") directory chain, a Complete feature,
// one Main component, and `files` files keyed f0, f1 and so on, each holding its own key as
// content. With files = 2 the first Media row ends at LastSequence 2, so merged module files start
// at Sequence 3, as the first test expects.
std::string buildPackage(const TempDir& dir, const std::string& name, int files) {
    quenlo::BuildContext context(0);
    context.init(QUENLO_TEST_BASEDIR, dir.file("out").c_str(), name.c_str());
    msidb::Database& db = context.database("test");
    for (const char* sql :
         {"INSERT INTO `Directory` (`Directory`, `DefaultDir`) VALUES ('TARGETDIR', 'SourceDir')",
          "INSERT INTO `Directory` (`Directory`, `Directory_Parent`, `DefaultDir`) VALUES "
          "('INSTALLDIR', 'TARGETDIR', 'App')",
          "INSERT INTO `Feature` (`Feature`, `Title`, `Display`, `Level`, `Directory_`, `Attributes`) VALUES "
          "('Complete', 'Complete', 1, 1, 'INSTALLDIR', 0)",
          "INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`) VALUES "
          "('Main', '{11111111-2222-3333-4444-555555555555}', 'INSTALLDIR', 0)"}) {
        // Each statement runs through its own View, which is closed before the next one is built.
        msidb::View(db, sql).close();
    }
    for (int i = 0; i < files; ++i) {
        const std::string key = "f" + std::to_string(i);
        writeFile(dir.file(key), key);
        // Each file is linked to component Main under its key, so f1 later unpacks to App/f1 with
        // the content "f1".
        context.addFile(key, "Main", key, dir.file(key));
    }
    // flush writes the package to out/name, the path returned below and handed to
    // mergeModuleIntoPackage.
    context.flush();
    return dir.file("out") + "/" + name;
}

// Lists entries in the system temp directory that are shaped like the merge's temporary cabinets:
// exactly 10 characters, starting with "mm" and with ".tmp" from offset 6. For example,
// "mmAB12.tmp" matches, while "mmAB123.tmp" (11 characters) does not.
std::vector<std::string> tempLeftovers() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string name = entry.path().filename().string();
        // rfind with start position 0 succeeds only at the start, which makes it a prefix test.
        if (name.rfind("mm", 0) == 0 && name.size() == 10 && name.substr(6) == ".tmp") found.push_back(name);
    }
    return found;
}

TEST(MergeSupport, EachModuleGetsItsOwnCabinetAndDisk) {
    TempDir dir;
    const std::string pkg = buildPackage(dir, "app.msi", 2);
    // The snapshot is taken before merging, so temp files from other processes do not fail the
    // test; only files left by these merges do.
    const auto before = tempLeftovers();
    quenlo::mergeModuleIntoPackage(pkg, module("widgets").c_str(), "Complete", "INSTALLDIR");
    quenlo::mergeModuleIntoPackage(pkg, module("gadgets").c_str(), "Complete", "INSTALLDIR");
    quenlo::mergeModuleIntoPackage(pkg, module("notes").c_str(), "Complete", "INSTALLDIR");
    EXPECT_EQ(tempLeftovers(), before) << "temporary cabinet left behind";

    // widgets: Sequence 3 to 6 on DiskId 2, gadgets 7 and 8 on DiskId 3; notes has no files
    // and its medium covers no Sequence.
    EXPECT_THAT(exportedRows(pkg, "Media"), ElementsAre("1\t2\t\t#media.cab\t\t", "2\t6\t\t#mmjre.cab\t\t",
                                                        "3\t8\t\t#mmjre2.cab\t\t", "4\t8\t\t#mmjre3.cab\t\t"));
    // Each module stream is extracted from the package with msiinfo and listed with gcab, and any
    // "error" in that output fails for the named stream.
    for (const char* stream : {"mmjre.cab", "mmjre2.cab", "mmjre3.cab"}) {
        run("msiinfo extract '" + pkg + "' " + stream + " > '" + dir.file(stream) + "'");
        EXPECT_THAT(run("gcab -t '" + dir.file(stream) + "'"), Not(HasSubstr("error"))) << stream;
    }
    EXPECT_THAT(run("cabextract -t '" + dir.file("mmjre.cab") + "'"), HasSubstr("All done, no errors"));
    // A module cabinet that already follows the Sequence goes in unchanged.
    run("msiinfo extract '" + module("gadgets") + "' MergeModule.CABinet > '" + dir.file("gadgets.cab") + "'");
    // The gadgets module's cabinet must equal, byte for byte, the stream it became in the package.
    EXPECT_TRUE(readFile(dir.file("gadgets.cab")) == readFile(dir.file("mmjre2.cab")));
    // The package reads back whole with an independent extractor.
    const std::string unpacked = dir.file("unpacked");
    // msiextract lays files out by the Directory tree, so module files land under App/ beside the
    // package's own.
    run("msiextract -C '" + unpacked + "' '" + pkg + "'");
    EXPECT_EQ(readFile(unpacked + "/App/Widgets/widget.txt"), "widget core\n");
    // An empty file three directories deep still comes out, as an empty file.
    EXPECT_EQ(readFile(unpacked + "/App/Widgets/docs/deep/empty.txt"), "");
    EXPECT_EQ(readFile(unpacked + "/App/Gadgets/tools/pulley.txt"), "pulley\n");
    EXPECT_EQ(readFile(unpacked + "/App/f1"), "f1");
}

TEST(MergeSupport, RefusedModulesReportTheComponentsWordsAndChangeNothing) {
    TempDir dir;
    const std::string pkg = buildPackage(dir, "app.msi", 1);
    // A byte snapshot of the package, used below to show that a refused merge writes nothing to
    // it.
    const std::string before = readFile(pkg);
    const auto leftovers = tempLeftovers();
    try {
        // The clash module carries an ALLUSERS Property row that differs from the one already in
        // the package.
        quenlo::mergeModuleIntoPackage(pkg, module("clash").c_str(), "Complete", "INSTALLDIR");
        ADD_FAILURE() << "merged";
    } catch (const quenlo::ComError& e) {
        EXPECT_EQ(e.code(), platform::merge::kEFail);
        // The message begins with the text comErrorMessage gives for the code, then names the
        // module and the conflicting row.
        EXPECT_THAT(e.what(), HasSubstr("Unspecified error: module 'Clash."));
        EXPECT_THAT(e.what(), HasSubstr("table 'Property' already has a different row with key 'ALLUSERS'"));
    }
    // A null module path is refused with the same exception type.
    EXPECT_THROW(quenlo::mergeModuleIntoPackage(pkg, nullptr, "Complete", "INSTALLDIR"), quenlo::ComError);
    EXPECT_TRUE(readFile(pkg) == before);
    EXPECT_EQ(tempLeftovers(), leftovers);
}

TEST(MergeSupport, MessagesOfFailingResults) {
    using platform::merge::hresult;
    const std::vector<std::pair<platform::merge::HRESULT, std::string>> cases = {
        {hresult(0x80004005), "Unspecified error"},
        {hresult(0x80070002), "The system cannot find the file specified."},
        {hresult(0x80040201), "IDispatch error #1"},
        {hresult(0x8004FFFF), "IDispatch error #65023"},
        {hresult(0x80040200), "Unknown error 0x80040200"},
        {hresult(0x80051234), "Unknown error 0x80051234"},
    };
    // A code with no known text falls back to "Unknown error" followed by the code in hex, as the
    // last two cases show.
    for (const auto& [hr, text] : cases) EXPECT_EQ(quenlo::comErrorMessage(hr), text);
    // A detail argument is appended after ": ".
    EXPECT_EQ(quenlo::comErrorMessage(hresult(0x80004005), "table 'X'"), "Unspecified error: table 'X'");
}

}  // namespace
