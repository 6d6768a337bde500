/*
 * Tests IniConfig's line parsing, section handling, lookups and error codes, its line-length
 * limit, the built-in text and file loading. The flag, product-substitution and program-location
 * helpers are tested too. Most cases load text into a fresh config with loadText and read it back
 * with getValue, getValueOr or getSection.
 */
#include "launcher/ini_config.h"
#include "launcher/program_location.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

using launcher::IniConfig;

// One text to load, plus the section, key and value expected from it. No case expects "<missing>",
// so an absent key shows up as a mismatch.
struct LineCase {
    const char* text;
    const char* section;
    const char* key;
    const char* value;
};

// Key and value lose surrounding blanks and tabs, then one leading '=' of the value goes, so "k= =
// =x" keeps " =x". A line without '=', or with a comma before it, is stored whole under the empty
// key. The tags <br>, <rr>, <cr> and <tab> are replaced only in lower case. A header may have
// doubled brackets or inner blanks. For a repeated key, the first value is returned.
TEST(IniConfigTest, LineRules) {
    const LineCase cases[] = {
        {"[s]\nkey = value", "s", "key", "value"},
        {"[s]\nkey==value", "s", "key", "value"},
        {"[s]\nkey=", "s", "key", ""},
        {"[s]\n\tkey\t=\t a b \t", "s", "key", "a b"},
        {"[s]\nk=\"quoted\"", "s", "k", "\"quoted\""},
        {"[s]\nk=a=b", "s", "k", "a=b"},
        {"[s]\nk= = =x", "s", "k", " =x"},  // '=' stripped after trimming, not trimmed again
        {"[s]\na,b=c", "s", "", "a,b=c"},   // a comma before the '=' makes the whole line a value
        {"[s]\na=b,c", "s", "a", "b,c"},
        {"[s]\nx", "s", "", "x"},
        {"[s]\n  ;note", "s", "", ";note"},  // only column one makes a comment
        {"[s]\nk=v\r", "s", "k", "v"},       // one trailing carriage return goes
        {"[s]\nk=v\r\r", "s", "k", "v\r"},   // only one: a carriage return is no blank
        {"[[webserver]]\nk=v", "webserver", "k", "v"},
        {"[ webserver ]\nk=v", "webserver", "k", "v"},
        {"before=1", "", "before", "1"},
        {"[s]\nt=A<br>B", "s", "t", "A\n\rB"},
        {"[s]\nt=<rr><cr><tab>", "s", "t", "\r\r\r\n\t"},
        {"[s]\nt=<TAB>", "s", "t", "<TAB>"},
        {"[s]\nt=<<br>>", "s", "t", "<\n\r>"},
        {"[s]\nK=upper\nk=lower", "s", "k", "lower"},  // keys are case-sensitive
        {"[s]\nproduct=first\nproduct=second", "s", "product", "first"},
    };
    for (const LineCase& c : cases) {
        // A fresh config per case, so no case sees another's keys.
        IniConfig config;
        config.loadText(c.text);
        EXPECT_EQ(config.getValueOr(c.section, c.key, "<missing>"), c.value) << c.text;
    }
}

TEST(IniConfigTest, CommentsHeadersAndSections) {
    IniConfig config;
    config.loadText(
        "[lumvane]\n"
        ";product=commented\n"
        "\n"
        "product=P\n"
        "[webserver] \n"  // not a header: trailing blank
        "title=T\n"
        "[Lumvane]\n"  // section names are case-sensitive
        "product=other\n"
        "[lumvane]\n"  // reopening adds to the section
        "needIEver=6\n");
    EXPECT_EQ(config.getValue("lumvane", "product"), "P");
    // title lands in lumvane, because "[webserver] " with its trailing blank opened no section.
    EXPECT_EQ(config.getValue("lumvane", "title"), "T");
    EXPECT_EQ(config.getValue("lumvane", "needIEver"), "6");
    EXPECT_EQ(config.getValue("Lumvane", "product"), "other");
    EXPECT_EQ(config.getValueOr("webserver", "title", "none"), "none");
    const auto entries = config.getSection("lumvane");
    // lumvane holds product, title, needIEver and the non-header line; that line is kept whole
    // under the empty key, which comes first. The commented line and the blank line add nothing.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].first, "");
    EXPECT_EQ(entries[0].second, "[webserver]");
}

TEST(IniConfigTest, LookupsAndLastError) {
    IniConfig config;
    config.loadText("[webserver]\nempty=\nb=2\na=1\na=0\n");
    EXPECT_EQ(config.lastError(), 0);
    EXPECT_EQ(config.getValueOr("webserver", "empty", "default"), "") << "present but empty is not missing";
    EXPECT_EQ(config.getValueOr("webserver", "missing", "default"), "default");
    EXPECT_EQ(config.getValueOr("nosuch", "a", "default"), "default");
    EXPECT_EQ(config.lastError(), 0) << "getValueOr never records an error";

    EXPECT_EQ(config.getValue("nosuch", "a"), "");
    EXPECT_EQ(config.lastError(), IniConfig::kErrorNoSection);
    EXPECT_EQ(config.getValue("webserver", "missing"), "");
    EXPECT_EQ(config.lastError(), IniConfig::kErrorNoKey);
    EXPECT_EQ(config.getValue("webserver", "b"), "2");
    EXPECT_EQ(config.lastError(), IniConfig::kErrorNoKey) << "success does not clear it";

    using Entries = IniConfig::Entries;
    // Entries come back ordered by key, with a repeated key's values in text order.
    EXPECT_EQ(config.getSection("webserver"), (Entries{{"a", "1"}, {"a", "0"}, {"b", "2"}, {"empty", ""}}));
    EXPECT_TRUE(config.getSection("created").empty());
    EXPECT_EQ(config.getValue("created", "x"), "");
    EXPECT_EQ(config.lastError(), IniConfig::kErrorNoKey) << "getSection created the section";
}

TEST(IniConfigTest, OverlongLineEndsTheText) {
    IniConfig config;
    // The a line is "a=", kMaxLine - 2 characters and a carriage return; the b line is "b=" and
    // kMaxLine - 1 characters. Both reach kMaxLine + 1 characters before the newline. Only the one
    // ending in text is dropped, together with every line after it.
    const std::string fits(IniConfig::kMaxLine - 2, 'x');
    const std::string tooLong(IniConfig::kMaxLine - 1, 'y');
    config.loadText("[s]\na=" + fits + "\r\nb=" + tooLong + "\nc=3\n");
    EXPECT_EQ(config.getValue("s", "a"), fits) << "a line of 1023 characters is read";
    EXPECT_EQ(config.getValueOr("s", "b", "dropped"), "dropped") << "a line of 1024 characters is not";
    EXPECT_EQ(config.getValueOr("s", "c", "dropped"), "dropped") << "nor anything after it";
}

TEST(IniConfigTest, BuiltInTextFeedsOnlyTheUnnamedSection) {
    // Binary mode keeps the file's line endings as they are, and the size check fails first if the
    // file's content changes.
    std::ifstream in(std::string(LAUNCHER_SOURCE_DIR) + "/builtin.ini", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(text.size(), 1268u);
    IniConfig config;
    config.loadText(text);
    // The literal's four backslashes are two in the value.
    EXPECT_EQ(config.getValue("", "javapath"), ".\\\\test.jar");
    EXPECT_EQ(config.getValue("", "classname"), "test.Test");
    EXPECT_EQ(config.getSection("").size(), 16u);  // two settings, thirteen blank lines, the class name
    EXPECT_EQ(config.getValueOr("lumvane", "product", "default"), "default");
}

TEST(IniConfigTest, FileReplacesEverythingAndFailureKeepsIt) {
    testsupport::TempDir dir;
    IniConfig config;
    config.loadText("[lumvane]\nproduct=builtin\n");
    // A failed open sets kErrorOpen and keeps what was loaded before.
    EXPECT_FALSE(config.loadFile(dir.file("missing.lvs")));
    EXPECT_EQ(config.lastError(), IniConfig::kErrorOpen);
    EXPECT_EQ(config.getValue("lumvane", "product"), "builtin");

    testsupport::writeFile(dir.file("only.lvs"), "[webserver]\r\n");
    // A successful load drops every earlier section, even though the file defines none of them.
    EXPECT_TRUE(config.loadFile(dir.file("only.lvs")));
    EXPECT_EQ(config.getValueOr("lumvane", "product", "default"), "default");
}

TEST(IniConfigTest, FlagsAndProductSubstitution) {
    // Only the exact text "1" counts as set; blanks, other digits and words do not.
    for (const char* on : {"1"}) EXPECT_TRUE(launcher::isFlagSet(on));
    for (const char* off : {"0", "true", "yes", " 1", "11", ""}) EXPECT_FALSE(launcher::isFlagSet(off)) << off;
    // Every %product% is replaced, not only the first.
    EXPECT_EQ(launcher::substituteProduct("%product% and %product%.", "App"), "App and App.");
    EXPECT_EQ(launcher::substituteProduct("%product%", "%product%x"), "%product%x") << "inserted text is not rescanned";
}

TEST(ProgramLocationTest, DirectoryAndAdditionalFile) {
    struct Case {
        const char* program;
        const char* directory;
        const char* lvs;
    };
    const Case cases[] = {
        {"C:\\Apps\\My.Tools\\lumvane.exe", "C:\\Apps\\My.Tools\\", "C:\\Apps\\My.Tools\\lumvane.lvs"},
        {"/home/u/.local/bin/lumvane", "/home/u/.local/bin/", "/home/u/.local/bin/lumvane.lvs"},
        {"/opt/App/app.setup.exe", "/opt/App/", "/opt/App/app.lvs"},
        {"/opt/MixedCase/Tool", "/opt/MixedCase/", "/opt/MixedCase/Tool.lvs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(launcher::locateProgram(c.program).directory, c.directory);
        EXPECT_EQ(launcher::additionalIniPath(c.program, launcher::locateProgram(c.program).directory), c.lvs);
    }
    EXPECT_EQ(launcher::locateProgram("/opt/App/app.setup.exe").fileName, "app.setup.exe");
    // With no program name, the file is lumvane.lvs in the given directory.
    EXPECT_EQ(launcher::additionalIniPath("", "/opt/x/"), "/opt/x/lumvane.lvs");
}

}  // namespace
