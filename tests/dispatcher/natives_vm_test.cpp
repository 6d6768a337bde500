// The dispatcher's natives called directly from Java, in a real VM, on packages
// made here: their results before and after init, and on refused input.
#include "jvmhost/jvm_invoker.h"
#include "platform/msi/session.h"
#include "platform/tempdir/temp_folder.h"
#include "tests/platform/msi_fixture.h"
#include "tests/platform/scoped_env.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace testsupport;

namespace {

// Collects every logged line, so a failed runInstance can print them with its assertion.
class NullLogger : public logging::Logger {
public:
    void log(const char* text) noexcept override { lines += std::string(text ? text : "") + "\n"; }
    std::string lines;
};

// Splits each line at its first '=', so values may themselves contain '='. Lines without '=' are
// skipped, the last line needs no newline, and a repeated name keeps its last value.
std::map<std::string, std::string> parseLines(const std::string& text) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return values;
}

void insertBinary(MSIHANDLE database, const std::string& name, const std::string& file) {
    const MSIHANDLE record = MsiCreateRecord(2);
    MsiRecordSetStringA(record, 1, name.c_str());
    ASSERT_EQ(MsiRecordSetStreamA(record, 2, file.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(sql(database, "INSERT INTO `Binary` (`Name`, `Data`) VALUES (?, ?)", record), ERROR_SUCCESS);
    MsiCloseHandle(record);
}

}  // namespace

TEST(DispatcherNatives, ServeThePackageAfterInitAndRefuseBadJarNames) {
    TempDir dir;
    // TMPDIR points into the test folder, which the checks on dir.path() below expect the
    // extracted jars to use. PROBE_OUT names the file the probe writes its results to.
    ScopedEnv tmp("TMPDIR", dir.path().string());
    ScopedEnv out("PROBE_OUT", dir.file("probe.out"));

    MSIHANDLE database = 0;
    ASSERT_EQ(MsiOpenDatabaseA(makePackage(dir, "a.msi").c_str(), MSIDBOPEN_TRANSACT, &database), ERROR_SUCCESS);
    // Only libA also gets a Binary row below, so libB shows up in the actions map but has no data
    // to extract.
    ASSERT_EQ(sql(database,
                  "CREATE TABLE `JavaAction` (`Action` CHAR(72) NOT NULL, `Type` INT NOT NULL, "
                  "`Source` CHAR(72) NOT NULL, `Target` CHAR(255) NOT NULL PRIMARY KEY `Action`)"),
              ERROR_SUCCESS);
    ASSERT_EQ(sql(database,
                  "INSERT INTO `JavaAction` (`Action`, `Type`, `Source`, `Target`) "
                  "VALUES ('A', 0, 'libA', 'org.example.A')"),
              ERROR_SUCCESS);
    ASSERT_EQ(sql(database,
                  "INSERT INTO `JavaAction` (`Action`, `Type`, `Source`, `Target`) "
                  "VALUES ('B', 0, 'libB', 'org.example.B')"),
              ERROR_SUCCESS);
    writeFile(dir.file("libA.data"), "jar bytes of A");
    insertBinary(database, "libA", dir.file("libA.data"));
    MSIHANDLE install = 0;
    ASSERT_EQ(QuenloSessionOpen(database, &install), ERROR_SUCCESS);
    ASSERT_EQ(QuenloSessionSetFolderPath(install, "APPDIR", "/opt/Product/"), ERROR_SUCCESS);

    MSIHANDLE second = 0;
    ASSERT_EQ(MsiOpenDatabaseA(makePackage(dir, "b.msi").c_str(), MSIDBOPEN_TRANSACT, &second), ERROR_SUCCESS);
    // The probe receives the second package's handle as decimal text through the environment. Its
    // results are the second.* keys.
    ScopedEnv secondDatabase("PROBE_SECOND_DATABASE", std::to_string(second));

    NullLogger log;
    jvmhost::JVMInvoker host(log);
    // The class path joins the probe jar and the Tavrin jar with ':'. The session and database
    // handles are narrowed to 32 bits to fit runInstance's parameters.
    ASSERT_TRUE(host.runInstance(nullptr, std::string(PROBE_JAR) + ":" + TAVRIN_JAR, TEMPLATES_DIR,
                                 "com.norvo.ca.NativeProbe", static_cast<std::int32_t>(install),
                                 static_cast<std::int32_t>(database)))
        << log.lines;
    auto values = parseLines(readFile(dir.file("probe.out")));
    const std::string tmpDir = platform::tempPath();
    // The before.* keys are calls made before init, which return empty results. The extract.* keys
    // show that null, empty, slash, backslash and '..' names are all refused with [].
    const std::map<std::string, std::string> expected = {
        {"before.actions", "{}"},
        {"before.extract", "[]"},
        {"before.property", "[]"},
        {"before.path", "[]"},
        {"actions", "{libA=org.example.A, libB=org.example.B}"},
        {"extract.null", "[]"},
        {"extract.", "[]"},
        {"extract.a/b", "[]"},
        {"extract.a\\b", "[]"},
        {"extract...", "[]"},
        {"extract.x..y", "[]"},
        {"extract.../libA", "[]"},
        {"extract.libA", tmpDir + "libA.jar"},
        {"extract.libA.data", "jar bytes of A"},
        {"extract.missing.size", "0"},
        {"property.Existing", "old"},
        {"property.missing", "[]"},
        {"property.quote", "[]"},
        {"set", "1"},
        {"set.null",
         "threw java.lang.IllegalStateException: Cannot set the property \"\": the package refuses the row "
         "(Property, code 2)"},
        {"path.APPDIR", "/opt/Product/"},
        {"path.none", "[]"},
        {"path.null", "[]"},
        {"second.actions", "{}"},
        {"second.property", "[old]"},
        {"second.exception", "none"},
    };
    // operator[] inserts an empty value for a key the probe never wrote, so a missing key fails as
    // an empty string.
    for (const auto& [name, value] : expected) EXPECT_EQ(values[name], value) << name;
    // Nothing was written for the refused names.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".jar"));
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "libA.jar"));

    host.leaveVmRunning();  // the VM's threads may still hold the library
    // The session is closed before the database it was opened on.
    MsiCloseHandle(install);
    MsiCloseHandle(second);
    MsiCloseHandle(database);
}
