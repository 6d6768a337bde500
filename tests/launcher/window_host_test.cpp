/*
 * Exercises the portable window host on a POSIX build: registering a class, creating and
 * destroying windows, the message queue, tray icons, a forked process finding a window by class
 * and title, and termination signals turned into a command. One class is registered per process.
 * Its procedure records every message in g_seen. The tests read messages with getMessage and
 * dispatchMessage on their own thread, so g_seen needs no locking.
 */
#include "platform/window_host/window_host.h"

#include <atomic>
#include <csignal>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace wh = platform::window_host;

std::vector<wh::Message> g_seen;  // touched by the test's own thread only (dispatch runs there)

// Records every message unfiltered and returns 0. The counts in the tests therefore include
// everything the host dispatches.
wh::Result recordingProc(wh::Window window, std::uint32_t message, wh::WParam wParam, wh::LParam lParam) {
    g_seen.push_back({window, message, wParam, lParam});
    return 0;
}

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static runs the registration once per process; every later SetUp only checks the
        // first result.
        static const bool registered = wh::registerClass("window-host-test", recordingProc);
        ASSERT_TRUE(registered);
        g_seen.clear();
    }
    wh::Window create(const std::string& title) {
        std::uint32_t error = 0;
        const wh::Window window = wh::createWindow("window-host-test", title, error);
        EXPECT_NE(window, 0u);
        // On success error stays 0.
        EXPECT_EQ(error, 0u);
        return window;
    }
    // Dispatches until the quit message; returns its code.
    int loop() {
        wh::Message message;
        while (wh::getMessage(message)) wh::dispatchMessage(message);
        return static_cast<int>(message.wParam);
    }
};

TEST_F(WindowHostTest, CreateDispatchDestroyAndQuit) {
    std::uint32_t error = 0;
    EXPECT_EQ(wh::createWindow("no-such-class", "", error), 0u);
    // Only a nonzero error is required here; the exact code is not fixed.
    EXPECT_NE(error, 0u);

    const wh::Window window = create("");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, wh::kWmCreate) << "sent during creation";
    EXPECT_FALSE(wh::isVisible(window));
    wh::showWindow(window, true);
    EXPECT_TRUE(wh::isVisible(window));

    // Icon ID 1100 with callback message kWmApp + 100. Once the icon is removed, a second removal
    // fails.
    EXPECT_TRUE(wh::addTrayIcon(window, 1100, wh::kWmApp + 100, "tip"));
    EXPECT_EQ(wh::trayIconTip(window, 1100), "tip");
    EXPECT_TRUE(wh::removeTrayIcon(window, 1100));
    EXPECT_FALSE(wh::removeTrayIcon(window, 1100));

    EXPECT_TRUE(wh::postMessage(window, wh::kWmUser + 1, 7, 8));
    wh::postQuitMessage(3);  // delivered only after what is already queued
    EXPECT_TRUE(wh::postMessage(window, wh::kWmUser + 2, 0, 0));
    // Both user messages are dispatched before the loop sees the quit, even the one posted after
    // it. g_seen then holds the creation message and two more.
    EXPECT_EQ(loop(), 3);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[1].message, wh::kWmUser + 1);
    EXPECT_EQ(g_seen[1].wParam, 7u);
    EXPECT_EQ(g_seen[1].lParam, 8);
    EXPECT_EQ(g_seen[2].message, wh::kWmUser + 2);

    EXPECT_TRUE(wh::destroyWindow(window));
    EXPECT_EQ(g_seen.back().message, wh::kWmDestroy);
    EXPECT_FALSE(wh::isWindow(window));
    EXPECT_FALSE(wh::postMessage(window, wh::kWmUser, 0, 0));
    // Destroying the same window twice fails.
    EXPECT_FALSE(wh::destroyWindow(window));
}

TEST_F(WindowHostTest, PostsFromManyThreadsKeepEachThreadsOrder) {
    const wh::Window window = create("");
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread uses its own message number, kWmUser + t, so the map below keeps one counter
        // per thread.
        posters.emplace_back([=] {
            for (int i = 0; i < kEach; ++i) wh::postMessage(window, wh::kWmUser + t, static_cast<wh::WParam>(i), 0);
        });
    }
    std::map<std::uint32_t, wh::WParam> next;
    wh::Message message;
    int received = 0;
    // Messages are read while the posters still run, and reading stops after 8000 (4 x 2000).
    while (received < kThreads * kEach && wh::getMessage(message)) {
        // The map starts each counter at 0, so each thread's wParams must arrive as 0, 1, 2, and
        // so on, however the threads interleave.
        EXPECT_EQ(message.wParam, next[message.message]++);
        ++received;
    }
    for (auto& poster : posters) poster.join();
    EXPECT_EQ(received, kThreads * kEach);
    wh::destroyWindow(window);
}

TEST_F(WindowHostTest, AnotherProcessFindsTheWindowByClassAndTitle) {
    // The process ID in the title keeps other test processes from matching this window.
    const std::string title = "instance-" + std::to_string(getpid());
    const wh::Window window = create(title);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool posted = wh::postToOtherInstance("window-host-test", title, wh::kWmUser + 5, 42, 0);
        const bool wrongTitle = wh::postToOtherInstance("window-host-test", title + "x", wh::kWmUser + 5, 0, 0);
        // _exit skips the gtest teardown and exit handlers in the forked copy. The result reaches
        // the parent only through the exit status.
        _exit(posted && !wrongTitle ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    wh::Message message;
    // The message the child posted waits in the parent's queue.
    ASSERT_TRUE(wh::getMessage(message));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.message, wh::kWmUser + 5);
    EXPECT_EQ(message.wParam, 42u);

    wh::destroyWindow(window);
    EXPECT_FALSE(wh::postToOtherInstance("window-host-test", title, wh::kWmUser + 5, 0, 0)) << "gone with its window";
}

TEST_F(WindowHostTest, TerminationSignalsBecomeTheExitCommand) {
    const wh::Window window = create("");
    wh::routeExitSignals(window, 105);
    for (const int signal : {SIGTERM, SIGINT}) {
        // The signal does not end the process. It arrives as a kWmCommand with wParam 105 in the
        // queue.
        ASSERT_EQ(kill(getpid(), signal), 0);
        wh::Message message;
        ASSERT_TRUE(wh::getMessage(message));
        EXPECT_EQ(message.message, wh::kWmCommand);
        EXPECT_EQ(message.wParam, 105u);
    }
    wh::destroyWindow(window);
}

}  // namespace
