/*
 * Checks findJvmLibrary against registry files named by NORVO_REGISTRY. The runtime library of the
 * CurrentVersion subkey wins, then the 1.3 subkey, then 1.2. Every case goes through both forms:
 * the one returning an optional string, and the one filling a caller's buffer. The buffer form
 * must report failure and leave the buffer as it was.
 */
#include "jvmhost/jvm_library_lookup.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string kKey = "[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment";

// Builds one version subkey with its RuntimeLib value: subkey("1.3", "/j13") gives a key name
// ending in \1.3] followed by "RuntimeLib"="/j13".
std::string subkey(const std::string& version, const std::string& library) {
    return kKey + "\\" + version + "]\n\"RuntimeLib\"=\"" + library + "\"\n";
}

}  // namespace

TEST(JvmLibraryLookup, CurrentVersionThenOneThreeThenOneTwo) {
    // 259 characters. The cases expect this path to be found and a path one character longer to be
    // refused by both forms.
    const std::string longPath = "/" + std::string(258, 'x');
    // Key names compare without regard to case, so CurrentVersion "Ab" selects subkey "aB". A
    // CurrentVersion subkey without RuntimeLib gives nothing.
    const struct {
        const char* name;
        std::string contents;
        std::optional<std::string> expected;
    } cases[] = {
        {"current version", kKey + "]\n\"CurrentVersion\"=\"9\"\n" + subkey("9", "/j9") + subkey("1.3", "/j13"), "/j9"},
        {"current version without subkey",
         kKey + "]\n\"CurrentVersion\"=\"9\"\n" + subkey("1.3", "/j13") + subkey("1.2", "/j12"), "/j13"},
        {"no current version", kKey + "]\n" + subkey("1.3", "/j13"), "/j13"},
        {"empty current version", kKey + "]\n\"CurrentVersion\"=\"\"\n" + subkey("1.2", "/j12"), "/j12"},
        {"only 1.2", kKey + "]\n\"CurrentVersion\"=\"9\"\n" + subkey("1.2", "/j12"), "/j12"},
        {"no subkey", kKey + "]\n\"CurrentVersion\"=\"9\"\n", std::nullopt},
        {"subkey without RuntimeLib", kKey + "]\n\"CurrentVersion\"=\"9\"\n" + kKey + "\\9]\n", std::nullopt},
        {"version key case differs", kKey + "]\n\"CurrentVersion\"=\"Ab\"\n" + subkey("aB", "/jab"), "/jab"},
        {"no runtime key", "", std::nullopt},
        {"longest path that fits", kKey + "]\n" + subkey("1.3", longPath), longPath},
        {"path too long", kKey + "]\n" + subkey("1.3", longPath + "y"), std::nullopt},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The removal drops the built-in description of the installed JDK.
        testsupport::writeFile(dir.file("r.reg"), "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\Software\\JavaSoft]\n" + c.contents);
        testsupport::ScopedEnv registry("NORVO_REGISTRY", dir.file("r.reg"));
        EXPECT_EQ(jvmhost::findJvmLibrary(), c.expected);

        // Filled beforehand so the check below can show that a failed lookup leaves the buffer
        // unchanged.
        char buffer[jvmhost::kPathCapacity] = "untouched";
        EXPECT_EQ(jvmhost::findJvmLibrary(buffer, sizeof buffer), c.expected.has_value());
        EXPECT_EQ(std::string(buffer), c.expected.value_or("untouched"));
    }
}

// "/12345" has six characters. A six-byte buffer leaves no room for the terminator and fails,
// while seven bytes fit.
TEST(JvmLibraryLookup, BufferTooSmallIsAFailure) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("r.reg"), "REGEDIT4\n" + kKey + "]\n" + subkey("1.3", "/12345"));
    testsupport::ScopedEnv registry("NORVO_REGISTRY", dir.file("r.reg"));
    char buffer[6] = "";
    EXPECT_FALSE(jvmhost::findJvmLibrary(buffer, sizeof buffer));
    char fits[7] = "";
    EXPECT_TRUE(jvmhost::findJvmLibrary(fits, sizeof fits));
    EXPECT_STREQ(fits, "/12345");
}
