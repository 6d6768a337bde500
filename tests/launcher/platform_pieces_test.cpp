// The platform stand-ins the launcher stands on: processes, command-line
// splitting and built-in resources.
#include "platform/process/process.h"
#include "platform/resources/resources.h"
#include "platform/threads/threads.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

namespace pt = platform::threads;
using platform::process::Process;
using Strings = std::vector<std::string>;

// Each case pairs a raw line with the arguments expected under Windows rules: backslashes are
// literal unless they precede a quote, and quotes group text without ending the argument.
TEST(CommandLineTest, SplitsAsWindowsDoes) {
    struct Case {
        const char* line;
        Strings arguments;
    };
    const Case cases[] = {
        {"", {}},
        {"  a\tb  c ", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" -new http://127.0.0.1",
         {"C:\\Program Files\\x.exe", "-new", "http://127.0.0.1"}},
        {"a\\\\b c\\d", {"a\\\\b", "c\\d"}},  // backslashes not before a quote stay
        {"a\\\"b", {"a\"b"}},                 // \" is a quote
        {"a\\\\\"b c\"", {"a\\b c"}},         // \\" is a backslash and a grouping quote
        {"\"a\"\"b\" c", {"a\"b", "c"}},      // a doubled quote inside a group
        {"\"\"", {""}},
        {"x\"y z\"w", {"xy zw"}},
        {" -new http://127.0.0.1", {"-new", "http://127.0.0.1"}},  // no registered program
    };
    for (const Case& c : cases) EXPECT_EQ(platform::process::splitCommandLine(c.line), c.arguments) << c.line;
}

TEST(ProcessTest, WaitAndTerminateWholeGroup) {
    testsupport::TempDir dir;
    int error = 0;
    const std::string pidFile = dir.file("helper.pid");
    // The shell starts a background sleep, writes its process id to the pid file and then waits,
    // so it stays alive with a child in its group.
    const Process process = Process::start({"sh", "-c", "sleep 60 & echo $! > " + pidFile + "; wait"}, "", error);
    ASSERT_TRUE(process) << error;
    // After 100 ms the shell is still waiting on its sleep, so the wait times out.
    EXPECT_EQ(process.wait(100), pt::kWaitTimeout);
    // Polls up to 200 times 10 ms, about 2 s, for the pid to be written.
    for (int i = 0; i < 200 && testsupport::readFile(pidFile).empty(); ++i) pt::sleepMilliseconds(10);
    const pid_t helper = std::stoi(testsupport::readFile(pidFile));

    // The copy refers to the same running process, so terminating through it must end what the
    // original waits on.
    const Process copy = process;  // another thread's view of the same process
    EXPECT_TRUE(copy.terminate());
    EXPECT_EQ(process.wait(5000), pt::kWaitObject0);
    EXPECT_EQ(copy.wait(0), pt::kWaitObject0);
    EXPECT_FALSE(process.terminate()) << "already ended";
    // The helper went with its group, as a browser's helpers go with it.
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        // Signal 0 only probes for the process: failure with ESRCH means the helper id names no
        // process any more.
        gone = kill(helper, 0) != 0 && errno == ESRCH;
        if (!gone) pt::sleepMilliseconds(10);
    }
    EXPECT_TRUE(gone);
}

TEST(ProcessTest, StartFailuresAndWorkingDirectory) {
    int error = 0;
    EXPECT_FALSE(Process::start({"/no/such/program"}, "", error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(Process::start({}, "", error));
    // An argument list led by an option, as splitting a line with no program yields, is not
    // started either.
    EXPECT_FALSE(Process::start({"-new", "http://127.0.0.1"}, "", error));
    // A default-constructed Process has nothing to wait on, so the wait fails instead of timing
    // out.
    EXPECT_EQ(Process().wait(0), pt::kWaitFailed);

    testsupport::TempDir dir;
    // pwd writes to the relative name "where", so the file lands in the given working directory
    // and its content names that directory.
    const Process inDir = Process::start({"sh", "-c", "pwd > where"}, dir.path().string(), error);
    ASSERT_TRUE(inDir);
    EXPECT_EQ(inDir.wait(5000), pt::kWaitObject0);
    EXPECT_EQ(testsupport::readFile(dir.file("where")), dir.path().string() + "\n");
}

TEST(ResourcesTest, SectionOfAProgramFile) {
    testsupport::TempDir dir;
    const std::string text = "[lumvane]\r\nproduct=From the section\r\n";
    testsupport::writeFile(dir.file("text.ini"), text);
    // objcopy copies /bin/true to program with an extra unloaded, read-only section whose name
    // carries the type and id passed to readResource.
    testsupport::run("objcopy --add-section .rsrc.JAVA.105=" + dir.file("text.ini") +
                     " --set-section-flags .rsrc.JAVA.105=noload,readonly /bin/true " + dir.file("program"));
    EXPECT_EQ(platform::resources::readResource(dir.file("program"), "JAVA", 105), text);
    EXPECT_EQ(platform::resources::readResource(dir.file("program"), "JAVA", 106), std::nullopt);
    EXPECT_EQ(platform::resources::readResource(dir.file("text.ini"), "JAVA", 105), std::nullopt) << "not a program";
    EXPECT_EQ(platform::resources::readResource(dir.file("missing"), "JAVA", 105), std::nullopt);

    // Replaced without compiling, at another size.
    testsupport::writeFile(dir.file("longer.ini"), text + std::string(5000, ';') + "\n");
    testsupport::run("objcopy --update-section .rsrc.JAVA.105=" + dir.file("longer.ini") + " " + dir.file("program"));
    // The replacement adds 5000 semicolons and a newline, so the read must be 5001 bytes longer
    // than the original text.
    EXPECT_EQ(platform::resources::readResource(dir.file("program"), "JAVA", 105)->size(), text.size() + 5001);
    testsupport::run(dir.file("program"));  // still runs

    EXPECT_EQ(platform::resources::readOwnResource("JAVA", 105), std::nullopt);
    EXPECT_EQ(std::filesystem::path(platform::resources::ownProgramPath()).filename(), "launcher_tests");
}

}  // namespace
