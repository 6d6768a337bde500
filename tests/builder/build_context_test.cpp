// The build context without a Java VM, so that the sanitizers watch the
// package, cabinet and abandon paths: what reaches the package is read back
// with msiinfo and cabextract.
#include "builder/build_context.h"
#include "msidb/msi_exception.h"
#include "tests/platform/msi_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

const char* const kBaseDir = QUENLO_TEST_BASEDIR;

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
    // Opens, then cannot be read: refused by the cabinet, and the row is taken out again.
    EXPECT_THROW(context.addFile("mem", "Main", "mem.bin", "/proc/self/mem"), msidb::MsiException);
    context.addFile("third", "Main", "third.txt", first);
    context.flush();
    context.flush();

    const std::string pkg = out + "/p.msi";
    EXPECT_THAT(exportedRows(pkg, "File"),
                UnorderedElementsAre("first\tMain\tfirst.txt\t40000\t\t\t\t1", "second\tMain\tsecond.txt\t0\t\t\t\t2",
                                     "third\tMain\tthird.txt\t40000\t\t\t\t3"));
    EXPECT_THAT(exportedRows(pkg, "Media"), ElementsAre("1\t3\t\t#media.cab\t\t"));
    EXPECT_FALSE(std::filesystem::exists(out + "/media.cab"));
    run("msiinfo extract '" + pkg + "' media.cab > '" + dir.file("media.cab") + "'");
    const std::string listing = run("cabextract -t '" + dir.file("media.cab") + "'");
    EXPECT_THAT(listing, HasSubstr("All done, no errors"));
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
    EXPECT_FALSE(std::filesystem::exists(out + "/one.msi"));
    EXPECT_FALSE(std::filesystem::exists(out + "/two.msi"));
    EXPECT_FALSE(std::filesystem::exists(out + "/three.msi"));
    EXPECT_FALSE(std::filesystem::exists(out + "/media.cab"));
}
