// Child processes as the launcher uses them: arguments that arrive unchanged
// (quotes, backslashes, blanks, non-ASCII text), working folders, waiting,
// terminating a program with what it started, and the immediate exit.
#include "platform/process/command_line.h"
#include "platform/process/process.h"
#include "platform/threads/threads.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::threads;
using platform::process::Process;
using Strings = std::vector<std::string>;
using testsupport::TempDir;
using testsupport::utf8Path;

// "prozeß-日本": a folder name no ANSI code page holds whole.
const std::string kNonAscii = "proze\xc3\x9f-\xe6\x97\xa5\xe6\x9c\xac";

std::string readAll(const std::string& path) {
    std::ifstream in(utf8Path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(utf8Path(path), missing);
    return missing ? 0 : size;
}

// Runs the helper to its end; false when it did not start or end within 30 s.
bool runHelper(const Strings& arguments, const std::string& directory = "",
               const std::string& program = PROCESS_HELPER) {
    Strings all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    int error = 0;
    const Process helper = Process::start(all, directory, error);
    EXPECT_TRUE(helper) << "cannot start " << program << ": " << error;
    return helper && helper.wait(30000) == pt::kWaitObject0;
}

TEST(CommandLineTest, JoinQuotesOnlyWhatNeedsIt) {
    struct Case {
        Strings arguments;
        const char* line;
    };
    const Case cases[] = {
        {{}, ""},
        {{"prog", "a", "b"}, "prog a b"},
        {{"C:\\Program Files\\x.exe", "-new"}, "\"C:\\Program Files\\x.exe\" -new"},
        {{"p", ""}, "p \"\""},
        {{"p", "a\"b"}, "p \"a\\\"b\""},
        {{"p", "a\\b\\"}, "p a\\b\\"},          // no quotes: backslashes stay single
        {{"p", "a b\\"}, "p \"a b\\\\\""},      // before the closing quote: doubled
        {{"p", "a\\\"b"}, "p \"a\\\\\\\"b\""},  // before a quote: doubled, plus one
        {{"p", "tab\there"}, "p \"tab\there\""},
        {{"p", "\xc3\xa9t\xc3\xa9"}, "p \xc3\xa9t\xc3\xa9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::process::joinCommandLine(c.arguments), c.line);
        EXPECT_EQ(platform::process::splitCommandLine(c.line), c.arguments) << c.line;
    }
}

TEST(CommandLineTest, SplitGivesBackEveryJoinedArgument) {
    const Strings hard = {"",
                          " ",
                          "\"",
                          "\\",
                          "\\\\",
                          "\\\"",
                          "\"\"",
                          "a\\\\\\\"b c",
                          "a\\",
                          "x y\\",
                          "\\\\server\\share\\",
                          "\"quoted\"",
                          "\t",
                          "-new http://127.0.0.1"};
    // Each alone after the program name, and all of them together.
    for (const std::string& argument : hard) {
        const Strings arguments{"program", argument, "last"};
        EXPECT_EQ(platform::process::splitCommandLine(platform::process::joinCommandLine(arguments)), arguments)
            << "[" << argument << "]";
    }
    Strings all{"program"};
    all.insert(all.end(), hard.begin(), hard.end());
    EXPECT_EQ(platform::process::splitCommandLine(platform::process::joinCommandLine(all)), all);
}

TEST(ProcessTest, ArgumentsArriveUnchanged) {
    TempDir dir(kNonAscii);
    const std::string out = dir.file("args-\xc3\xbc.bin");
    const Strings sent = {"",
                          "two words",
                          "quote\"inside",
                          "\"wrapped\"",
                          "back\\slash",
                          "trailing\\",
                          "ends in two\\\\",
                          "tab\there",
                          "\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac \xd0\xb6",
                          "%PATH% $HOME ;&|<>",
                          "-new"};
    Strings arguments{"args", out};
    arguments.insert(arguments.end(), sent.begin(), sent.end());
    ASSERT_TRUE(runHelper(arguments));
    std::string expected;
    for (const std::string& argument : sent) expected += argument + '\0';
    EXPECT_EQ(readAll(out), expected);
}

TEST(ProcessTest, ProgramAndWorkingFolderWithNonAsciiNames) {
    TempDir dir(kNonAscii);
    // The program itself lies in the folder with the non-ASCII name.
    const fs::path copy = dir.path() / utf8Path(kNonAscii + fs::path(PROCESS_HELPER).extension().string());
    fs::copy_file(PROCESS_HELPER, copy);
    const std::string where = dir.file("where");
    ASSERT_TRUE(runHelper({"cwd", where}, testsupport::utf8Text(dir.path()), testsupport::utf8Text(copy)));
    EXPECT_TRUE(fs::equivalent(utf8Path(readAll(where)), dir.path())) << readAll(where);
}

TEST(ProcessTest, StartFromOneCommandLine) {
    TempDir dir(kNonAscii + " with blanks");
    const fs::path program = dir.path() / utf8Path("process helper" + fs::path(PROCESS_HELPER).extension().string());
    fs::copy_file(PROCESS_HELPER, program);
    const std::string out = dir.file("args");
    const auto startAndWait = [](const std::string& line) {
        int error = 0;
        const Process process = Process::startCommandLine(line, "", error);
        EXPECT_TRUE(process) << line << ": " << error;
        return process && process.wait(30000) == pt::kWaitObject0;
    };

    ASSERT_TRUE(startAndWait(platform::process::joinCommandLine({testsupport::utf8Text(program), "args", out, "a b"})));
    EXPECT_EQ(readAll(out), std::string("a b\0", 4));
#ifdef _WIN32
    // Unquoted, as a registered browser's path is used: the system finds the program at one of its blanks.
    ASSERT_TRUE(
        startAndWait(testsupport::utf8Text(program) + " args " + platform::process::joinCommandLine({out, "c"})));
    EXPECT_EQ(readAll(out), std::string("c\0", 2));
#endif

    // A line that begins with a blank names no program (no browser registered).
    for (const char* nothing : {" -new http://127.0.0.1", ""}) {
        int error = 0;
        EXPECT_FALSE(Process::startCommandLine(nothing, "", error)) << nothing;
        EXPECT_NE(error, 0) << nothing;
    }
}

TEST(ProcessTest, TerminateEndsTheProgramAndWhatItStarted) {
    TempDir dir("quenlo-process");
    const std::string ticks = dir.file("ticks");
    int error = 0;
#ifdef _WIN32
    // The ticks come from the helper's own child, which its job holds too.
    const char* mode = "spawn-ticker";
#else
    // A child started through Process leads a group of its own, so here the helper ticks itself; the
    // launcher's process test ends a shell's background child with its group.
    const char* mode = "tick";
#endif
    const Process process = Process::start({PROCESS_HELPER, mode, ticks}, "", error);
    ASSERT_TRUE(process) << error;
    EXPECT_NE(process.id(), 0);
    EXPECT_EQ(process.wait(100), pt::kWaitTimeout);
    for (int i = 0; i < 1000 && sizeOf(ticks) < 3; ++i) pt::sleepMilliseconds(10);
    ASSERT_GE(sizeOf(ticks), 3u) << "the ticker never ran";

    const Process copy = process;  // another thread's view of the same process
    EXPECT_TRUE(copy.terminate());
    EXPECT_EQ(process.wait(10000), pt::kWaitObject0);
    EXPECT_EQ(copy.wait(0), pt::kWaitObject0);
    EXPECT_FALSE(process.terminate()) << "already ended";

    // The ticks stop: nothing of it runs on.
    pt::sleepMilliseconds(200);
    const std::uintmax_t after = sizeOf(ticks);
    pt::sleepMilliseconds(300);
    EXPECT_EQ(sizeOf(ticks), after);
}

TEST(ProcessTest, ExitNowEndsAtOnceWithoutExitHandlers) {
    TempDir dir("quenlo-process");
    const std::string marker = dir.file("marker");
    ASSERT_TRUE(runHelper({"exit-now", marker})) << "a running thread held the process up";
    EXPECT_FALSE(fs::exists(utf8Path(marker))) << "exit handlers ran";
}

TEST(ProcessTest, StartFailuresAndEmptyHandles) {
    struct Case {
        Strings arguments;
        std::string directory;
        int error;
    };
    const Case cases[] = {
        {{}, "", ENOENT},
        {{""}, "", ENOENT},
        {{"/no/such/program"}, "", ENOENT},
        {{"quenlo-no-such-program-anywhere"}, "", ENOENT},
        {{PROCESS_HELPER, "cwd", "where"}, "/no/such/folder", ENOENT},
        // A NUL would cut the text short.
        {{PROCESS_HELPER, "args", "x", std::string("a\0b", 3)}, "", EINVAL},
        {{PROCESS_HELPER, "cwd", "x"}, std::string("/tmp\0/x", 7), EINVAL},
#ifdef _WIN32
        // Texts cross as UTF-16: bytes that are no UTF-8 cannot, nor a NUL in its modified form.
        {{PROCESS_HELPER, "args", "x", "\xff"}, "", EILSEQ},
        {{PROCESS_HELPER, "args", "x",
          "a\xc0\x80"
          "b"},
         "",
         EINVAL},
#endif
    };
    for (const Case& c : cases) {
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.back();
        int error = 0;
        EXPECT_FALSE(Process::start(c.arguments, c.directory, error)) << name;
        EXPECT_EQ(error, c.error) << name;
    }
    const Process empty;
    EXPECT_EQ(empty.wait(0), pt::kWaitFailed);
    EXPECT_FALSE(empty.terminate());
    EXPECT_EQ(empty.id(), 0);
}

TEST(ProcessTest, FindInPathTakesAPathAsItIs) {
    EXPECT_EQ(platform::process::findInPath(PROCESS_HELPER), PROCESS_HELPER);
    // Without its ".exe" the system still finds a Windows program; elsewhere there is none to leave off.
    const std::string withoutExtension = testsupport::utf8Text(fs::path(PROCESS_HELPER).replace_extension());
    EXPECT_EQ(platform::process::findInPath(withoutExtension), PROCESS_HELPER);
    EXPECT_EQ(platform::process::findInPath("/no/such/program"), "");
    EXPECT_EQ(platform::process::findInPath("quenlo-no-such-program-anywhere"), "");
    EXPECT_EQ(platform::process::findInPath(""), "");
}

TEST(ProcessTest, FindInPathSearchesThePath) {
#ifdef _WIN32
    const std::string shell = platform::process::findInPath("cmd");
    EXPECT_TRUE(shell.ends_with(".exe") || shell.ends_with(".EXE")) << shell;
#else
    const std::string shell = platform::process::findInPath("sh");
#endif
    ASSERT_FALSE(shell.empty());
    EXPECT_TRUE(fs::is_regular_file(utf8Path(shell))) << shell;
    EXPECT_TRUE(utf8Path(shell).is_absolute()) << shell;
}

}  // namespace
