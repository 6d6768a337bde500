/*
 * Tests the launcher's value builders: the server URL text, the server VM's argument vector and
 * its size limit, class-path rewriting, message texts and the tray tip's length cut.
 */
#include "launcher/messages.h"
#include "launcher/server_arguments.h"
#include "launcher/server_url.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(ServerUrlTest, Addresses) {
    struct Case {
        const char* path;
        const char* port;
        const char* url;
    };
    // An empty port adds no colon. A path beginning with / or a backslash is appended as it is;
    // any other path gets a / first.
    const Case cases[] = {
        {"", "", "http://127.0.0.1"},
        {"", "1025", "http://127.0.0.1:1025"},
        {"index.html", "", "http://127.0.0.1/index.html"},
        {"/app/start.jsp", "1030", "http://127.0.0.1:1030/app/start.jsp"},
        {"\\x", "", "http://127.0.0.1\\x"},
    };
    for (const Case& c : cases) {
        launcher::ServerUrl url("http://127.0.0.1", c.path);
        url.setPort(c.port);
        EXPECT_EQ(url.toString(), c.url) << c.path << " " << c.port;
    }
}

TEST(ServerArgumentsTest, VectorOrder) {
    launcher::ServerArgumentSettings settings;
    settings.webappPath = "./web";
    // refused collects launcher arguments that did not fit.
    Strings refused;
    // Without port, launcher arguments, logging or debugging, only the fixed head and the web app
    // pair remain.
    EXPECT_EQ(launcher::buildServerArguments(settings, refused),
              (Strings{"-socktimeout", "-nostdout", "-webapp", "./web"}));

    settings.addPortArgument = true;
    settings.port = "1024";
    settings.launcherArguments = {"a", "b"};
    settings.log = true;
    settings.logFile = "x.log";
    settings.debug = true;
    // The order is: fixed head, the -port pair, launcher arguments, the web app pair, logging,
    // -debug, and -jsp last.
    EXPECT_EQ(launcher::buildServerArguments(settings, refused),
              (Strings{"-socktimeout", "-nostdout", "-port", "1024", "a", "b", "-webapp", "./web", "-log", "-logfile",
                       "x.log", "-debug"}));
    settings.jsp = true;
    EXPECT_EQ(launcher::buildServerArguments(settings, refused).back(), "-jsp");
    EXPECT_TRUE(refused.empty());
}

TEST(ServerArgumentsTest, TooManyLauncherArgumentsAreRefusedNotOverrun) {
    launcher::ServerArgumentSettings settings;
    settings.addPortArgument = true;
    settings.port = "1024";
    settings.webappPath = "./web";
    settings.log = true;
    settings.logFile = "w.log";
    settings.debug = true;
    settings.jsp = true;
    for (int i = 0; i < 150; ++i) settings.launcherArguments.push_back("arg" + std::to_string(i));
    Strings refused;
    const Strings arguments = launcher::buildServerArguments(settings, refused);
    // 4 + 89 + 7 gives 100 for kMaxServerArguments. arg0 sits at index 4 and arg88 at 4 + 88 = 92.
    // The remaining 150 - 89 = 61 are refused in order.
    ASSERT_EQ(arguments.size(), launcher::kMaxServerArguments);
    // Head (4) and tail (7) are kept; 89 launcher arguments fit, in order.
    EXPECT_EQ(arguments[4], "arg0");
    EXPECT_EQ(arguments[92], "arg88");
    EXPECT_EQ((Strings(arguments.end() - 7, arguments.end())),
              (Strings{"-webapp", "./web", "-log", "-logfile", "w.log", "-debug", "-jsp"}));
    ASSERT_EQ(refused.size(), 61u);
    EXPECT_EQ(refused.front(), "arg89");
    EXPECT_EQ(refused.back(), "arg149");
}

TEST(ServerArgumentsTest, ClassPathForTheVm) {
    // Each ".\" becomes the program directory; "./" is left alone.
    EXPECT_EQ(launcher::expandClassPath(".\\a.jar;./b.jar", "C:\\APP\\"), "C:\\APP\\a.jar;./b.jar");
    EXPECT_EQ(launcher::expandClassPath(".\\lib\\x.jar;.\\y.jar", "/opt/My App/"),
              "/opt/My App/lib\\x.jar;/opt/My App/y.jar");
    // A match can start inside "..\": its second dot and the backslash are replaced, leaving "a."
    // before the directory.
    EXPECT_EQ(launcher::expandClassPath("a..\\b", "/d/"), "a./d/b");
    // Backslashes become / and each ; becomes :.
    EXPECT_EQ(launcher::platformClassPath("/opt/app/lib\\x.jar;./lib/y.jar"), "/opt/app/lib/x.jar:./lib/y.jar");
}

TEST(MessagesTest, TextsAndProduct) {
    EXPECT_EQ(launcher::loadMessageText(launcher::kMessageBadProgram),
              "The executable program files can not be found or are corrupted.  Please, reinstall the program. ");
    const std::string noBrowser = launcher::loadMessageText(launcher::kMessageNoBrowser);
    // The text keeps a %product% marker for substituteProduct to fill.
    EXPECT_NE(noBrowser.find("to use the %product%."), std::string::npos);
    EXPECT_LE(noBrowser.size(), 259u);
    // An unknown id gives empty text.
    EXPECT_EQ(launcher::loadMessageText(999), "");
}

TEST(MessagesTest, TrayTipCountsCharacters) {
    const std::string hundred(100, 'p');
    // The tip keeps at most 63 characters, so 100 give the first 63.
    EXPECT_EQ(launcher::trayTip(hundred), hundred.substr(0, 63));
    // 62 ASCII characters and then two-byte ones: the cut falls between characters, not inside one.
    const std::string umlauts = std::string(62, 'a') + "\xC3\xBC\xC3\xBC";
    // The 63rd character is the first two-byte one and is kept whole, so 64 bytes remain.
    EXPECT_EQ(launcher::trayTip(umlauts), std::string(62, 'a') + "\xC3\xBC");
    const std::string shortName = "Pr\xC3\xBC" "fung \xF0\x9F\x98\x80";
    // A short name with multi-byte characters stays whole.
    EXPECT_EQ(launcher::trayTip(shortName), shortName);
}

}  // namespace
