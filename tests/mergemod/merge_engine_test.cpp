// The merge engine through the platform's merge interface: a package built by the build
// context, the fixture modules merged into it, everything read back by msiinfo and
// cabextract rather than by our own layer.
#include "builder/build_context.h"
#include "msidb/msi_exception.h"
#include "msidb/database.h"
#include "msidb/view.h"
#include "platform/merge/merge_module.h"
#include "tests/platform/msi_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;
using platform::merge::HRESULT;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

namespace {

// Folder of the fixture .msm modules, given by the build.
const std::string kModules = QUENLO_TEST_MODULES;
// Suffix attached to every key that comes from the fixture modules, as in "Deep." + kG.
const std::string kG = "5F3C7E12_8D4B_4A61_9C2E_1B7D3F6A8E40";

std::string module(const std::string& name) { return kModules + "/" + name + ".msm"; }

// A package as the builder leaves it after flush: a folder tree, a feature, a component
// and three payload files with Sequence 1 to 3 in "media.cab".
std::string buildPackage(const TempDir& dir, const std::string& name) {
    const std::string out = dir.file("out");
    quenlo::BuildContext context(0);
    context.init(QUENLO_TEST_BASEDIR, out.c_str(), name.c_str());
    msidb::Database& db = context.database("test");
    for (const char* sql :
         {"INSERT INTO `Directory` (`Directory`, `DefaultDir`) VALUES ('TARGETDIR', 'SourceDir')",
          "INSERT INTO `Directory` (`Directory`, `Directory_Parent`, `DefaultDir`) VALUES "
          "('ProgramFilesFolder', 'TARGETDIR', '.')",
          "INSERT INTO `Directory` (`Directory`, `Directory_Parent`, `DefaultDir`) VALUES "
          "('INSTALLDIR', 'ProgramFilesFolder', 'App')",
          "INSERT INTO `Feature` (`Feature`, `Title`, `Display`, `Level`, `Directory_`, `Attributes`) VALUES "
          "('Complete', 'Complete', 1, 1, 'INSTALLDIR', 0)",
          "INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `KeyPath`) VALUES "
          "('Main', '{11111111-2222-3333-4444-555555555555}', 'INSTALLDIR', 0, 'a')",
          "INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Complete', 'Main')"}) {
        // Each statement runs in its own view, which is closed at once.
        msidb::View(db, sql).close();
    }
    for (const char* file : {"a", "b", "c"}) {
        writeFile(dir.file(file), std::string("payload ") + file);
        // Each payload holds "payload " plus its name and belongs to component Main. Flush then
        // gives the three files Sequence 1 to 3, so merged files continue at 4.
        context.addFile(file, "Main", file, dir.file(file));
    }
    context.flush();
    return out + "/" + name;
}

// Uses EXPECT rather than ASSERT because a gtest fatal assertion cannot be used in a constructor.
struct Engine {
    std::unique_ptr<platform::merge::MergeEngine> engine;
    Engine() { EXPECT_EQ(platform::merge::createMergeEngine(engine), platform::merge::kSOk); }
    platform::merge::MergeEngine* operator->() { return engine.get(); }
};

// Opens, merges and commits; returns the first failing step's result and description.
std::pair<HRESULT, std::string> mergeInto(const std::string& package, const std::string& modulePath,
                                          const std::string& feature, const std::string& redirect,
                                          int language = 1033) {
    Engine e;
    HRESULT hr = e->openDatabase(package);
    // Recorded before hr is overwritten, so the database is still closed when a later step fails.
    const bool opened = hr == 0;
    // Each step runs only after the previous one succeeded, so hr holds the first failure.
    if (hr == 0) hr = e->openModule(modulePath, language);
    if (hr == 0) hr = e->merge(feature, redirect);
    // Read before the closes, so the text describes the failing step rather than the close.
    const std::string description = e->errorDescription();
    (void)e->closeModule();  // fails when the module never opened, which the result above tells
    // Committed only when merged, as the builder's natives do.
    if (opened) {
        // Commits only when hr is 0. A refused merge therefore leaves the file untouched, which
        // RefusedModulesLeaveThePackageAsItWas checks.
        EXPECT_EQ(e->closeDatabase(hr == 0), 0) << e->errorDescription();
    }
    return {hr, description};
}

TEST(MergeEngine, WidgetsGoIntoTheFeatureUnderTheRedirectedFolder) {
    TempDir dir;
    const std::string pkg = buildPackage(dir, "app.msi");
    Engine e;
    ASSERT_EQ(e->openDatabase(pkg), 0) << e->errorDescription();
    ASSERT_EQ(e->openModule(module("widgets"), 1033), 0) << e->errorDescription();
    ASSERT_EQ(e->merge("Complete", "INSTALLDIR"), 0) << e->errorDescription();
    std::vector<std::string> files;
    ASSERT_EQ(e->moduleFiles(files), 0);
    // moduleFiles lists the file keys in the module's own order.
    EXPECT_THAT(files, ElementsAre("Deep." + kG, "Core." + kG, "Readme." + kG, "Empty." + kG));
    const std::string cab = dir.file("module.cab");
    ASSERT_EQ(e->extractCab(cab), 0) << e->errorDescription();
    ASSERT_EQ(e->closeModule(), 0);
    // Commits the merge into the package file.
    ASSERT_EQ(e->closeDatabase(true), 0) << e->errorDescription();

    // The redirect puts WidgetsDir under INSTALLDIR; the module's other folders keep their own
    // parents.
    EXPECT_THAT(
        exportedRows(pkg, "Directory"),
        IsSupersetOf({"WidgetsDir." + kG + "\tINSTALLDIR\tWidgets", "DocsDir." + kG + "\tWidgetsDir." + kG + "\tdocs",
                      "DeepDir." + kG + "\tDocsDir." + kG + "\tdeep", std::string("TARGETDIR\t\tSourceDir")}));
    // The package's three folders plus the module's three.
    EXPECT_EQ(exportedRows(pkg, "Directory").size(), 6u);
    // After the package's three, in the module's own order.
    EXPECT_THAT(exportedRows(pkg, "File"),
                IsSupersetOf({"Deep." + kG + "\tWidgetDeep." + kG + "\tdata.txt\t41600\t\t\t\t4",
                              "Core." + kG + "\tWidgetCore." + kG + "\twidget.txt\t12\t\t\t\t5",
                              "Readme." + kG + "\tWidgetDocs." + kG + "\treadme.txt\t15\t\t\t\t6",
                              "Empty." + kG + "\tWidgetDeep." + kG + "\tempty.txt\t0\t\t\t\t7"}));
    // Each of the module's components joins feature Complete, next to the package's Main.
    EXPECT_THAT(exportedRows(pkg, "FeatureComponents"),
                IsSupersetOf({std::string("Complete\tMain"), "Complete\tWidgetCore." + kG, "Complete\tWidgetDocs." + kG,
                              "Complete\tWidgetDeep." + kG}));
    const auto sequence = exportedRows(pkg, "InstallExecuteSequence");
    // The module's actions land in the package's InstallExecuteSequence, next to the standard
    // InstallFiles at 4000.
    EXPECT_THAT(sequence,
                IsSupersetOf({"SetWidgetsFlag." + kG + "\tNOT Installed\t1001", "SetWidgetsChain." + kG + "\t\t1002",
                              "SetWidgetsEarly." + kG + "\t\t1399", std::string("InstallFiles\t\t4000")}));
    // A custom table of the module is copied with all its rows.
    EXPECT_THAT(exportedRows(pkg, "WidgetSettings"), ElementsAre("colour\tblue", "size\t3"));
    // A row with a stream takes its data along.
    EXPECT_THAT(exportedRows(pkg, "Binary"), Contains("WidgetHelper\tBinary.WidgetHelper"));
    // msiinfo reads the stream's data back.
    EXPECT_EQ(run("msiinfo extract '" + pkg + "' Binary.WidgetHelper"), "widget helper data\n");
    // Records which module was merged, with its language and version.
    EXPECT_THAT(exportedRows(pkg, "ModuleSignature"), ElementsAre("Widgets." + kG + "\t1033\t2.1.0"));
    EXPECT_THAT(exportedRows(pkg, "Property"), Contains("WIDGETS_VERSION\t2.1.0"));
    // The module's own sequence table is not copied as a table of its own.
    EXPECT_THAT(run("msiinfo tables '" + pkg + "'"), Not(HasSubstr("ModuleInstallExecuteSequence")));

    // The cabinet holds the files under their keys, in the new Sequence order.
    const std::string listing = run("cabextract -l '" + cab + "'");
    // Positions of each key in the listing; their order must follow Sequence 4 to 7.
    const auto deep = listing.find("Deep." + kG), core = listing.find("Core." + kG),
               readme = listing.find("Readme." + kG), empty = listing.find("Empty." + kG);
    ASSERT_NE(empty, std::string::npos) << listing;
    EXPECT_TRUE(deep < core && core < readme && readme < empty) << listing;
    const std::string unpacked = dir.file("unpacked");
    run("cabextract -q -d '" + unpacked + "' '" + cab + "'");
    std::string deepData;
    // 2600 repeats of 16 characters make the 41600 bytes in Deep's File row.
    for (int i = 0; i < 2600; ++i) deepData += "0123456789abcdef";
    EXPECT_EQ(readFile(unpacked + "/Deep." + kG), deepData);
    EXPECT_EQ(readFile(unpacked + "/Core." + kG), "widget core\n");
    EXPECT_EQ(readFile(unpacked + "/Readme." + kG), "Read me first.\n");
    EXPECT_EQ(readFile(unpacked + "/Empty." + kG), "");
}

TEST(MergeEngine, WithoutRedirectionTheModuleKeepsItsRoot) {
    TempDir dir;
    const std::string pkg = buildPackage(dir, "app.msi");
    const auto [hr, why] = mergeInto(pkg, module("notes"), "Complete", "");
    ASSERT_EQ(hr, 0) << why;
    // With no redirect, the module's root folder hangs directly under TARGETDIR.
    EXPECT_THAT(exportedRows(pkg, "Directory"), Contains("NotesDir." + kG + "\tTARGETDIR\tNotes"));
    EXPECT_THAT(exportedRows(pkg, "CreateFolder"), Contains("NotesDir." + kG + "\tNotesFolder." + kG));
    EXPECT_THAT(exportedRows(pkg, "FeatureComponents"), Contains("Complete\tNotesFolder." + kG));
}

TEST(MergeEngine, ADependencyIsMetOnceTheModuleItNeedsIsMerged) {
    TempDir dir;
    const std::string pkg = buildPackage(dir, "app.msi");
    ASSERT_EQ(mergeInto(pkg, module("widgets"), "Complete", "INSTALLDIR").first, 0);
    // needy requires widgets, so it merges once widgets is already in the package.
    const auto [hr, why] = mergeInto(pkg, module("needy"), "Complete", "INSTALLDIR");
    EXPECT_EQ(hr, 0) << why;
    EXPECT_THAT(exportedRows(pkg, "Property"), Contains("NEEDY_PRESENT\t1"));
    EXPECT_THAT(exportedRows(pkg, "ModuleDependency"), Contains(HasSubstr("Needy." + kG)));
}

TEST(MergeEngine, RefusedModulesLeaveThePackageAsItWas) {
    TempDir dir;
    const std::string textFile = dir.file("notes.txt");
    writeFile(textFile, "not a database at all, just some words\n");
    // mergeWidgetsFirst prepares the "merged twice" case; said lists the parts the error text must
    // contain.
    struct Case {
        const char* name;
        std::string modulePath;
        std::string feature, redirect;
        int language;
        bool mergeWidgetsFirst;
        HRESULT hr;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"conflicting row",
         module("clash"),
         "Complete",
         "INSTALLDIR",
         1033,
         false,
         platform::merge::kEFail,
         {"Clash." + kG, "'Property'", "'ALLUSERS'"}},
        {"unmet dependency",
         module("needy"),
         "Complete",
         "INSTALLDIR",
         1033,
         false,
         platform::merge::kEFail,
         {"Needy." + kG, "requires module 'Widgets." + kG + "'", "2.0 or later", "ModuleDependency"}},
        {"merged twice",
         module("widgets"),
         "Complete",
         "INSTALLDIR",
         1033,
         true,
         platform::merge::kEFail,
         {"already merged"}},
        {"unknown feature",
         module("widgets"),
         "Nowhere",
         "INSTALLDIR",
         1033,
         false,
         platform::merge::kEFail,
         {"feature 'Nowhere'"}},
        {"unknown folder",
         module("widgets"),
         "Complete",
         "NOWHERE",
         1033,
         false,
         platform::merge::kEFail,
         {"folder 'NOWHERE'"}},
        {"other language",
         module("widgets"),
         "Complete",
         "INSTALLDIR",
         1031,
         false,
         platform::merge::kEInvalidArg,
         {"language 1031"}},
        {"missing module",
         dir.file("absent.msm"),
         "Complete",
         "INSTALLDIR",
         1033,
         false,
         platform::merge::hresultFromWin32(2),
         {"absent.msm", "does not exist"}},
        {"not a module",
         textFile,
         "Complete",
         "INSTALLDIR",
         1033,
         false,
         platform::merge::hresultFromWin32(110),
         {"notes.txt", "not a Windows Installer module"}},
    };
    // Each case gets its own package file, so no case sees another's changes.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pkg = buildPackage(dir, "case" + std::to_string(n++) + ".msi");
        if (c.mergeWidgetsFirst) {
            ASSERT_EQ(mergeInto(pkg, module("widgets"), "Complete", "INSTALLDIR").first, 0);
        }
        // The whole file is kept, so any change at all by a refused merge shows in the comparison
        // below.
        const std::string before = readFile(pkg);
        const auto [hr, why] = mergeInto(pkg, c.modulePath, c.feature, c.redirect, c.language);
        EXPECT_EQ(hr, c.hr) << why;
        for (const auto& text : c.said) EXPECT_THAT(why, HasSubstr(text));
        EXPECT_TRUE(readFile(pkg) == before) << "the package file changed";
    }
}

TEST(MergeEngine, APackagePathThatIsNoPackageIsRefused) {
    TempDir dir;
    const std::string text = dir.file("plain.msi");
    writeFile(text, "plain text");
    Engine e;
    // A file that is no package and a file that does not exist give different codes.
    EXPECT_EQ(e->openDatabase(text), platform::merge::hresultFromWin32(110));
    EXPECT_THAT(e->errorDescription(), HasSubstr("not a Windows Installer package"));
    EXPECT_EQ(e->openDatabase(dir.file("absent.msi")), platform::merge::hresultFromWin32(2));
    // merge without an open package and module gives kEUnexpected.
    EXPECT_EQ(e->merge("Complete", "INSTALLDIR"), platform::merge::kEUnexpected);
    // The refused text file is left as it was.
    EXPECT_EQ(readFile(text), "plain text");
}

}  // namespace
