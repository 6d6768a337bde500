/*
 * Tests the parsing of registry export text into a KeyTree, and the Key view that the library
 * builds. applyExportText returns one problem string per rejected line and still applies the lines
 * it can read. Key::open reads built-in Java entries derived from JAVA_HOME, with an export file
 * named by NORVO_REGISTRY laid over them.
 */
#include "platform/registry/export_file.h"
#include "platform/registry/registry.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace platform::registry;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::ScopedEnv;

namespace {

// Looks only under HKEY_LOCAL_MACHINE. It gives null when either the key or the value is missing,
// and tests compare against null to assert removals.
const Value* valueAt(const KeyTree& tree, std::string_view path, std::string_view name) {
    const KeyNode* node = tree.find(Hive::LocalMachine, path);
    return node ? node->value(name) : nullptr;
}

// Each ASCII character becomes itself followed by a zero byte, after the FF FE byte order mark,
// giving little-endian UTF-16.
std::string utf16le(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

TEST(RegistryExportFile, ReadsBothHeadersWithEveryValueForm) {
    // The body starts with a line break so the header stays on its own line. It covers the default
    // value @, escaped backslashes and quotes, a dword, a comment line, and a hex list continued
    // onto the next line by a trailing backslash.
    const std::string body =
        "\r\n[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n"
        "@=\"default\"\r\n"
        "\"Path\"=\"C:\\\\Program Files\\\\\"\r\n"
        "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
        "\"Count\"=dword:0000002a\r\n"
        "; a comment\r\n"
        "\"Raw\"=hex:01,02,\\\r\n  ff\r\n";
    for (const char* header : {"REGEDIT4", "Windows Registry Editor Version 5.00"}) {
        SCOPED_TRACE(header);
        KeyTree tree;
        EXPECT_THAT(applyExportText(std::string(header) + body, tree), IsEmpty());
        // The lookups differ in case from the file ("software\\TEST", "path"), so key and value
        // names must match regardless of case.
        EXPECT_EQ(valueAt(tree, "software\\TEST", "")->text, "default");
        EXPECT_EQ(valueAt(tree, "Software\\Test", "path")->text, "C:\\Program Files\\");
        EXPECT_EQ(valueAt(tree, "Software\\Test", "Quote")->text, "say \"hi\"");
        EXPECT_EQ(valueAt(tree, "Software\\Test", "Count")->number, 42u);
        EXPECT_EQ(valueAt(tree, "Software\\Test", "Raw")->bytes, (std::vector<unsigned char>{1, 2, 0xff}));
    }
}

TEST(RegistryExportFile, ExpandStringsAreWideInVersion5AndAnsiInRegedit4) {
    KeyTree wide, narrow;
    // Both byte lists hold the same characters and a terminating zero: two bytes per character in
    // version 5, one in REGEDIT4. The terminator must not end up in text.
    EXPECT_THAT(applyExportText("Windows Registry Editor Version 5.00\n[HKLM\\K]\n"
                                "\"E\"=hex(2):25,00,41,00,25,00,00,00\n",
                                wide),
                IsEmpty());
    EXPECT_THAT(applyExportText("REGEDIT4\n[HKLM\\K]\n\"E\"=hex(2):25,41,25,00\n", narrow), IsEmpty());
    for (const KeyTree* tree : {&wide, &narrow}) {
        const Value* value = valueAt(*tree, "K", "E");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, static_cast<std::uint32_t>(ValueType::ExpandString));
        EXPECT_EQ(value->text, "%A%");
    }
}

TEST(RegistryExportFile, Utf16FileWithByteOrderMark) {
    KeyTree tree;
    EXPECT_THAT(applyExportText(utf16le("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\A]\r\n\"N\"=\"v\"\r\n"),
                                tree),
                IsEmpty());
    EXPECT_EQ(valueAt(tree, "A", "N")->text, "v");
}

TEST(RegistryExportFile, DefinitionsReplaceAndRemovalsDeleteWhatWasThere) {
    KeyTree tree;
    tree.setString(Hive::LocalMachine, "Soft\\Java", "CurrentVersion", "17");
    tree.setString(Hive::LocalMachine, "Soft\\Java\\17", "RuntimeLib", "/jdk/libjvm.so");
    tree.setString(Hive::LocalMachine, "Soft\\Other", "Kept", "yes");
    tree.setString(Hive::LocalMachine, "Soft\\Gone", "X", "1");
    // The first [Soft\Java] section in the file replaces that key's values, and a repeated section
    // adds to them. [-key] deletes a key, and "name"=- deletes a single value.
    EXPECT_THAT(applyExportText("REGEDIT4\n[HKLM\\Soft\\Java]\n\"Added\"=\"1\"\n[HKLM\\Soft\\Java]\n\"More\"=\"2\"\n"
                                "[-HKLM\\Soft\\Gone]\n[HKLM\\Soft\\Other]\n\"Kept\"=-\n",
                                tree),
                IsEmpty());
    // The file's first definition drops the earlier values; a second one adds to it.
    EXPECT_EQ(valueAt(tree, "Soft\\Java", "CurrentVersion"), nullptr);
    EXPECT_EQ(valueAt(tree, "Soft\\Java", "Added")->text, "1");
    EXPECT_EQ(valueAt(tree, "Soft\\Java", "More")->text, "2");
    // Replacing a key's values leaves its subkeys untouched.
    EXPECT_EQ(valueAt(tree, "Soft\\Java\\17", "RuntimeLib")->text, "/jdk/libjvm.so");
    EXPECT_EQ(tree.find(Hive::LocalMachine, "Soft\\Gone"), nullptr);
    EXPECT_EQ(valueAt(tree, "Soft\\Other", "Kept"), nullptr);
}

TEST(RegistryExportFile, ProblemsAreReportedByLineAndOnlyTheirLinesSkipped) {
    struct Case {
        const char* line;
        const char* problem;
    };
    // The second dword has nine hex digits, one more than 32 bits hold.
    const Case cases[] = {
        {"\"A\"=dword:xyz", "malformed dword value"},
        {"\"A\"=dword:123456789", "malformed dword value"},
        {"\"A\"=hex:1,zz", "malformed hex value"},
        {"\"A\"=\"open", "malformed string value"},
        {"\"A\"=\"a\" tail", "malformed string value"},
        {"A=\"x\"", "a value name must be quoted"},
        {"\"A\" \"x\"", "'=' expected after the value name"},
        {"\"A\"=qword:1", "unknown value type"},
        {"[HKEY_NOWHERE\\X]", "unknown root key in [HKEY_NOWHERE\\X]"},
        {"[HKLM\\X", "a key line must end with ']'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        KeyTree tree;
        const auto problems =
            applyExportText(std::string("REGEDIT4\n[HKLM\\K]\n") + c.line + "\n[HKLM\\K]\n\"B\"=\"ok\"\n", tree);
        EXPECT_THAT(problems, ElementsAre(std::string("line 3: ") + c.problem));
        EXPECT_EQ(valueAt(tree, "K", "B")->text, "ok");
    }
    KeyTree tree;
    // Without a header line the whole text is rejected with one problem and nothing is applied.
    EXPECT_THAT(applyExportText("[HKLM\\K]\n\"B\"=\"x\"\n", tree),
                ElementsAre(::testing::HasSubstr("not a registry export file")));
    EXPECT_EQ(tree.find(Hive::LocalMachine, "K"), nullptr);
    // Values under a key that could not be read are not put anywhere else.
    KeyTree orphan;
    // Exactly two problems are expected from these two lines after the header.
    EXPECT_THAT(applyExportText("REGEDIT4\n[HKXX\\K]\n\"B\"=\"x\"\n", orphan), ::testing::SizeIs(2));
}

TEST(Registry, ExportFileOverBuiltInJavaDefaults) {
    testsupport::TempDir dir;
    const auto jdk = dir.path() / "jdk";
    std::filesystem::create_directories(jdk / "lib" / "server");
    testsupport::writeFile((jdk / "lib" / "server" / "libjvm.so").string(), "");
    // The built-in defaults are expected to give CurrentVersion "17" for this release file's
    // "17.0.9", with RuntimeLib set to the JDK's libjvm.so.
    testsupport::writeFile((jdk / "release").string(), "IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.9\"\n");
    ScopedEnv home("JAVA_HOME", jdk.string());
    ScopedEnv file("NORVO_REGISTRY", dir.file("none.reg"));  // missing: only reported

    auto jre = Key::open(Hive::LocalMachine, "SOFTWARE\\JavaSoft\\Java Runtime Environment");
    ASSERT_TRUE(jre);
    EXPECT_EQ(jre->queryString("CurrentVersion"), "17");
    EXPECT_THAT(jre->subKeyNames(), ElementsAre("17"));
    EXPECT_EQ(jre->openSubKey("17")->queryString("RuntimeLib"), (jdk / "lib" / "server" / "libjvm.so").string());

    testsupport::writeFile(dir.file("reg.reg"),
                           "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment]\r\n"
                           "\"CurrentVersion\"=\"1.2\"\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment\\1.2]\r\n"
                           "\"RuntimeLib\"=\"/nowhere/libjvm.so\"\r\n"
                           "\"Flags\"=dword:00000001\r\n");
    // This second ScopedEnv on the same variable is undone first, restoring "none.reg" and then
    // the original value. The Key opened next must see the new file.
    ScopedEnv named("NORVO_REGISTRY", dir.file("reg.reg"));
    jre = Key::open(Hive::LocalMachine, "Software\\JavaSoft\\Java Runtime Environment");
    ASSERT_TRUE(jre);
    EXPECT_EQ(jre->queryString("CurrentVersion"), "1.2");
    // Subkeys come from both sources, the file's "1.2" and the built-in "17", while the file's
    // CurrentVersion overrides the default.
    EXPECT_THAT(jre->subKeyNames(), ElementsAre("1.2", "17"));
    const auto old = jre->openSubKey("1.2");
    EXPECT_EQ(old->queryString("RuntimeLib"), "/nowhere/libjvm.so");
    EXPECT_EQ(old->queryDword("Flags"), 1u);
    // Typed queries reject the other type: a dword is not returned as text, and text is not
    // returned as a number.
    EXPECT_EQ(old->queryString("Flags"), std::nullopt);
    EXPECT_EQ(old->queryDword("RuntimeLib"), std::nullopt);
    // The file lists RuntimeLib before Flags, so the names come back sorted rather than in file
    // order.
    EXPECT_THAT(old->valueNames(), ElementsAre("Flags", "RuntimeLib"));
    EXPECT_FALSE(Key::open(Hive::CurrentUser, "Software\\JavaSoft"));
}

TEST(Registry, NoJdkNoDefaults) {
    testsupport::TempDir dir;
    ScopedEnv home("JAVA_HOME", dir.file("no-jdk"));
    ScopedEnv file("NORVO_REGISTRY", "");
    EXPECT_FALSE(Key::open(Hive::LocalMachine, "Software\\JavaSoft\\Java Runtime Environment"));
}
