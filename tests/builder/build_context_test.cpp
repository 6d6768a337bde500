// The build context without a Java VM, so that the sanitizers watch the
// package, cabinet and abandon paths: what reaches the package is read back
// with msiinfo and cabextract (on Windows, by msi.dll).
#include "builder/build_context.h"
#include "msidb/msi_exception.h"
#include "tests/msidb/table_rows.h"
#include "tests/platform/msi_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace testsupport;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

const char* const kBaseDir = QUENLO_TEST_BASEDIR;

// The names of a folder's entries, sorted.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string makePayload(const TempDir& dir, const std::string& name, std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + (i * 31 + i / 7) % 26);
    writeFile(dir.file(name), data);
    return dir.file(name);
}

}  // namespace

TEST(BuildContext, FilesReachTheCabinetAndTheMediaRow) {
    TempDir dir;
    const std::string out = dir.file("out");
    const std::string first = makePayload(dir, "first.txt", 40000);
    const std::string second = makePayload(dir, "second.txt", 0);
    quenlo::BuildContext context(0);
    context.init(kBaseDir, out.c_str(), "p.msi");
    context.addFile("first", "Main", "first.txt", first);
    context.addFile("second", "Main", "second.txt", second);
    EXPECT_THROW(context.addFile("third", "Main", "third.txt", dir.file("absent.txt")), msidb::MsiException);
#if !defined(_WIN32)
    // Opens, then cannot be read: refused by the cabinet, and the row is taken out again.
    EXPECT_THROW(context.addFile("mem", "Main", "mem.bin", "/proc/self/mem"), msidb::MsiException);
#endif
    context.addFile("third", "Main", "third.txt", first);
    context.flush();
    context.flush();

    const std::string pkg = out + "/p.msi";
    EXPECT_THAT(tableRows(pkg, "File"),
                UnorderedElementsAre("first\tMain\tfirst.txt\t40000\t\t\t\t1", "second\tMain\tsecond.txt\t0\t\t\t\t2",
                                     "third\tMain\tthird.txt\t40000\t\t\t\t3"));
    EXPECT_THAT(tableRows(pkg, "Media"), ElementsAre("1\t3\t\t#media.cab\t\t"));
    EXPECT_FALSE(std::filesystem::exists(out + "/media.cab"));
    EXPECT_THAT(entries(out), ElementsAre("p.msi"));
#if !defined(_WIN32)  // the cabinet's readers run on the host
    run("msiinfo extract '" + pkg + "' media.cab > '" + dir.file("media.cab") + "'");
    const std::string listing = run("cabextract -t '" + dir.file("media.cab") + "'");
    EXPECT_THAT(listing, HasSubstr("All done, no errors"));
    // Exactly the accepted files, with their bytes: the refused ones left no trace.
    const std::string extracted = dir.file("extracted");
    run("mkdir '" + extracted + "' && cabextract -q -d '" + extracted + "' '" + dir.file("media.cab") + "'");
    EXPECT_THAT(entries(extracted), ElementsAre("first", "second", "third"));
    EXPECT_EQ(readFile(extracted + "/first"), readFile(first));
    EXPECT_EQ(readFile(extracted + "/second"), "");
    EXPECT_EQ(readFile(extracted + "/third"), readFile(first));
#endif
}

TEST(BuildContext, AbandonedPackagesLeaveNothingBehind) {
    TempDir dir;
    const std::string out = dir.file("out");
    const std::string payload = makePayload(dir, "payload.txt", 100000);
    {
        quenlo::BuildContext context(0);
        context.init(kBaseDir, out.c_str(), "one.msi");
        context.addFile("a", "Main", "a.txt", payload);
        context.init(kBaseDir, out.c_str(), "two.msi");  // abandons one.msi
        context.addFile("b", "Main", "b.txt", payload);
        context.terminate();
        context.terminate();
        context.init(kBaseDir, out.c_str(), "three.msi");
        context.addFile("c", "Main", "c.txt", payload);
    }  // destroyed with a package and a cabinet open
    // No package, no cabinet, no staging folder.
    EXPECT_THAT(entries(out), ElementsAre());
}
