/*
 * Tests how IEBrowser finds and starts a browser, and how registeredHandler and openDocument pick
 * a file type's program. Each test writes a shell script that records its arguments to the file
 * named by BROWSER_RECORD, then points PATH, NORVO_REGISTRY and TMPDIR at a temporary folder. It
 * starts the browser and compares the recorded lines. A browser found through PATH gets a fresh
 * profile folder under TMPDIR at each start, removed once that browser ends, also when terminated.
 * A registered command line is split by Windows quoting rules and only -new and the URL are added
 * to it.
 */
#include "launcher/browser.h"
#include "launcher/open_document.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/threads/threads.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A stand-in browser: writes its arguments, one per line, and whether the
// folder given as its profile exists, to the file named by BROWSER_RECORD.
void writeFakeBrowser(const std::string& path) {
    testsupport::writeFile(path,
                           "#!/bin/sh\n"
                           "for a in \"$@\"; do\n"
                           "  printf '%s\\n' \"$a\" >> \"$BROWSER_RECORD\"\n"
                           "  case \"$a\" in --user-data-dir=*) [ -d \"${a#--user-data-dir=}\" ] && "
                           "echo profile-exists >> \"$BROWSER_RECORD\";; esac\n"
                           "done\n");
    // Mode 0755 lets the script be run directly through its #! line.
    chmod(path.c_str(), 0755);
}

// Splits at each newline without making an empty last line, so "a\n\nb\n" gives "a", "", "b". A
// last line without a newline is still kept, because find returns npos and substr takes the rest.
std::vector<std::string> recordedLines(const std::string& file) {
    std::vector<std::string> lines;
    std::string text = testsupport::readFile(file);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(BrowserTest, DefaultIsAnInstalledBrowserWithAPrivateProfile) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "tmp");
    writeFakeBrowser(dir.file("bin/chromium"));
    testsupport::ScopedEnv path("PATH", dir.file("bin") + ":/usr/bin:/bin");
    // No registry file is given, so the browser started is the script found through PATH, whose
    // bin folder comes first.
    testsupport::ScopedEnv registry("NORVO_REGISTRY", nullptr);
    testsupport::ScopedEnv temp("TMPDIR", dir.file("tmp"));
    testsupport::ScopedEnv record("BROWSER_RECORD", dir.file("record"));

    launcher::IEBrowser browser;
    // Each start's script records its arguments and exits, so wait sees the process end within ten
    // seconds.
    for (int start = 0; start < 2; ++start) {
        const launcher::ProcessHandle process = browser.launch("http://127.0.0.1:1025/x");
        ASSERT_TRUE(process);
        EXPECT_EQ(process.wait(10000), platform::threads::kWaitObject0);
    }
    // The earlier profiles go once their browsers have ended; only then can a profile in the
    // folder be told to be the next start's.
    for (int i = 0; i < 500 && !fs::is_empty(dir.path() / "tmp"); ++i) platform::threads::sleepMilliseconds(20);
    ASSERT_TRUE(fs::is_empty(dir.path() / "tmp")) << "profiles are removed when the browser ends";
    // Ended from outside, as the launcher's Exit ends it: its profile goes too.
    testsupport::writeFile(dir.file("bin/chromium"), "#!/bin/sh\nsleep 60\n");
    const launcher::ProcessHandle killed = browser.launch("http://127.0.0.1:1025/x");
    ASSERT_TRUE(killed);
    // Generous bounds: under a sanitizer on a busy machine the browser's wrapper starts slowly.
    for (int i = 0; i < 500 && fs::is_empty(dir.path() / "tmp"); ++i) platform::threads::sleepMilliseconds(20);
    // The running browser's profile folder exists by now.
    EXPECT_FALSE(fs::is_empty(dir.path() / "tmp"));
    platform::threads::sleepMilliseconds(500);  // the profile's watcher has left the browser's group by now
    EXPECT_TRUE(killed.terminate());
    EXPECT_EQ(killed.wait(5000), platform::threads::kWaitObject0);
    const std::vector<std::string> lines = recordedLines(dir.file("record"));
    // Five lines come from each of the two recording starts: the profile argument, profile-exists,
    // --no-first-run, -new and the URL. The sleeping start adds none.
    ASSERT_EQ(lines.size(), 10u) << testsupport::readFile(dir.file("record"));
    EXPECT_TRUE(lines[0].starts_with("--user-data-dir=" + dir.file("tmp") + "/lumvane-browser.")) << lines[0];
    EXPECT_EQ(lines[1], "profile-exists");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>(lines.begin() + 2, lines.begin() + 5)),
              (std::vector<std::string>{"--no-first-run", "-new", "http://127.0.0.1:1025/x"}));
    // lines[5] is the second start's profile argument.
    EXPECT_NE(lines[0], lines[5]) << "every start gets its own profile";
    // Allows up to 100 times 100 ms for the terminated browser's profile to go.
    for (int i = 0; i < 100 && !fs::is_empty(dir.path() / "tmp"); ++i) platform::threads::sleepMilliseconds(100);
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp")) << "profiles are removed when the browser ends";
}

TEST(BrowserTest, RegisteredCommandLineIsSplitAsOnWindows) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "my apps");
    writeFakeBrowser(dir.file("my apps/browser"));
    testsupport::writeFile(dir.file("browser.reg"),
                           "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                           "Paths\\IEXPLORE.EXE]\r\n@=\"\\\"" +
                               dir.file("my apps/browser") + "\\\" --flag \\\"two words\\\" a\\\\\\\\b\"\r\n");
    testsupport::ScopedEnv registry("NORVO_REGISTRY", dir.file("browser.reg"));
    testsupport::ScopedEnv record("BROWSER_RECORD", dir.file("record"));
    launcher::IEBrowser browser;
    const launcher::ProcessHandle process = browser.launch("http://127.0.0.1");
    // Prints the browser's path if no process started.
    ASSERT_TRUE(process) << browser.path();
    EXPECT_EQ(process.wait(10000), platform::threads::kWaitObject0);
    EXPECT_EQ(recordedLines(dir.file("record")),
              (std::vector<std::string>{"--flag", "two words", "a\\\\b", "-new", "http://127.0.0.1"}));
}

// The leading minus deletes the App Paths key, so no browser is registered: launch returns an
// empty handle and path() is empty.
TEST(BrowserTest, NoBrowserNoProcess) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("none.reg"),
                           "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\"
                           "CurrentVersion\\App Paths\\IEXPLORE.EXE]\r\n");
    testsupport::ScopedEnv registry("NORVO_REGISTRY", dir.file("none.reg"));
    launcher::IEBrowser browser;
    EXPECT_FALSE(browser.launch("http://127.0.0.1"));
    EXPECT_EQ(browser.path(), "");
}

}  // namespace

namespace {

// Maps .htm through htmlfile to a quoted open command, and .txt through txtfile to a command that
// exists only under verb1.
TEST(OpenDocumentTest, RegisteredHandlerOfTheFileNamesExtension) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "viewer");
    writeFakeBrowser(dir.file("viewer/view"));
    const std::string reg =
        "REGEDIT4\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\.htm]\r\n@=\"htmlfile\"\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command]\r\n@=\"\\\"" +
        dir.file("viewer/view") +
        "\\\" \\\"%1\\\"\"\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\.txt]\r\n@=\"txtfile\"\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\txtfile\\shell\\verb1\\command]\r\n@=\"/usr/bin/editor %1\"\r\n";
    testsupport::writeFile(dir.file("types.reg"), reg);
    testsupport::ScopedEnv registry("NORVO_REGISTRY", dir.file("types.reg"));
    testsupport::ScopedEnv record("BROWSER_RECORD", dir.file("record"));

    // The program is the command's first word without its quotes. A backslash in the document's
    // folder part does not hide the .htm extension.
    EXPECT_EQ(launcher::registeredHandler("/opt/App/tcpip\\tcp_ip.htm"), dir.file("viewer/view"));
    EXPECT_EQ(launcher::registeredHandler("/opt/My.App/tcpip/readme.txt"), "/usr/bin/editor")
        << "the extension is the file name's, not the dotted folder's; verb1 when open is missing";
    // An unregistered extension, or a name without one, gives an empty program.
    EXPECT_EQ(launcher::registeredHandler("/opt/App/page.unknown"), "");
    EXPECT_EQ(launcher::registeredHandler("/opt/App/noextension"), "");

    const std::string page = dir.file("tcp_ip.htm");
    // openDocument starts the .htm handler with the page in place of %1, so the script records
    // just that one argument.
    ASSERT_TRUE(launcher::openDocument(page));
    // Waits up to 500 times 10 ms for the script to write.
    for (int i = 0; i < 500 && testsupport::readFile(dir.file("record")).empty(); ++i) {
        platform::threads::sleepMilliseconds(10);
    }
    EXPECT_EQ(recordedLines(dir.file("record")), (std::vector<std::string>{page}));
}

}  // namespace
