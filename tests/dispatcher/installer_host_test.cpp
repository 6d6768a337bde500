/*
 * Unit tests for the installer host. targetName parses DefaultDir values, resolveDirectories turns
 * Directory rows and properties into folder paths, conditionHolds chooses which custom actions
 * run, and toInteger parses integer columns. Broken tables and bad numbers throw InstallError.
 */
#include "tools/installer-host/custom_actions.h"
#include "tools/installer-host/directory_paths.h"
#include "tools/installer-host/install_error.h"
#include "tools/installer-host/package_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace installer_host;

TEST(InstallerHostDirectories, TargetNames) {
    const struct {
        const char* defaultDir;
        const char* name;
    } cases[] = {
        {"App", "App"}, {"MYAPP|My App", "My App"}, {".", "."}, {"Tgt:Src", "Tgt"}, {"T|Target:S|Source", "Target"},
        {".:Src", "."}, {"SourceDir", "SourceDir"}};
    // The target part is the text before ':', and within it the long name after '|'. For example,
    // "T|Target:S|Source" gives Target.
    for (const auto& c : cases) EXPECT_EQ(targetName(c.defaultDir), c.name) << c.defaultDir;
}

TEST(InstallerHostDirectories, ResolvesUnderTargetdirWithPropertiesFirst) {
    const std::vector<DirectoryRow> rows = {
        {"Docs", "APPDIR", "DOCS|Documents"},  // before its parent: order does not matter
        {"TARGETDIR", "", "SourceDir"},
        {"ProgramFilesFolder", "TARGETDIR", "."},
        {"APPDIR", "ProgramFilesFolder", "MYAPP|My App"},
        {"Same", "APPDIR", "."},
        {"Moved", "APPDIR", "Moved"},
        {"SelfRoot", "SelfRoot", "Other"},
    };
    // standardFolders fills folder properties under the given prefix. A property named like a
    // directory wins over its row, which is why ProgramFilesFolder becomes /t/ProgramFiles/
    // although its DefaultDir is ".".
    Properties properties = standardFolders("/t/");
    properties["TARGETDIR"] = "/t/";
    properties["Moved"] = "/elsewhere";
    // Rows are resolved in any order. "." keeps the parent's path, every path gets a trailing
    // slash (/elsewhere gives /elsewhere/), and SelfRoot, its own parent, resolves to /t/.
    const auto paths = resolveDirectories(rows, properties);
    EXPECT_EQ(paths.at("TARGETDIR"), "/t/");
    EXPECT_EQ(paths.at("ProgramFilesFolder"), "/t/ProgramFiles/");
    EXPECT_EQ(paths.at("APPDIR"), "/t/ProgramFiles/My App/");
    EXPECT_EQ(paths.at("Docs"), "/t/ProgramFiles/My App/Documents/");
    EXPECT_EQ(paths.at("Same"), "/t/ProgramFiles/My App/");
    EXPECT_EQ(paths.at("Moved"), "/elsewhere/");
    EXPECT_EQ(paths.at("SelfRoot"), "/t/");
    EXPECT_EQ(properties.at("ProgramMenuFolder"), "/t/ProgramMenu/");
    EXPECT_EQ(properties.at("WindowsVolume"), "/t/WindowsVolume/");
}

// A missing parent, a two-row cycle and a TARGETDIR with no property each throw. An empty table
// with no properties is accepted.
TEST(InstallerHostDirectories, BrokenTablesAreRefused) {
    const Properties root = {{"TARGETDIR", "/t/"}};
    EXPECT_THROW(resolveDirectories({{"A", "Missing", "a"}}, root), InstallError);
    EXPECT_THROW(resolveDirectories({{"A", "B", "a"}, {"B", "A", "b"}}, root), InstallError);
    EXPECT_THROW(resolveDirectories({{"TARGETDIR", "", "SourceDir"}}, {}), InstallError);
    EXPECT_NO_THROW(resolveDirectories({}, {}));
}

// Only an empty or blank condition, or NOT Installed with NOT in any case and any spacing, holds.
// A different case of Installed, any other expression and a bare NOT do not.
TEST(InstallerHostActions, OnlyEmptyOrNotInstalledConditionsRun) {
    for (const char* runs : {"", "  ", "NOT Installed", "not Installed", " NOT   Installed "}) {
        EXPECT_TRUE(conditionHolds(runs)) << '"' << runs << '"';
    }
    for (const char* skipped :
         {"Installed", "NOT installed", "REMOVE=\"ALL\"", "NOTInstalled", "NOT Installed OR 1", "NOT"}) {
        EXPECT_FALSE(conditionHolds(skipped)) << '"' << skipped << '"';
    }
}

// Optionally signed whole numbers are accepted. Empty text, trailing letters, a non-number and a
// value too large for the result throw.
TEST(InstallerHostTables, IntegerColumnsMustBeNumbers) {
    EXPECT_EQ(toInteger("6605", "x"), 6605);
    EXPECT_EQ(toInteger("-3", "x"), -3);
    for (const char* bad : {"", "1x", "x", "99999999999"}) {
        EXPECT_THROW(toInteger(bad, "Sequence"), InstallError) << bad;
    }
}
