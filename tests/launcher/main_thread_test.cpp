// MainThread and JVMThread through a whole life, with a server VM of the
// test's own (a small HTTP server in C++) and real browser processes, so the
// threads' shared state runs under ThreadSanitizer without a Java VM.
#include "launcher/main_thread.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/ini_config.h"
#include "launcher/messages.h"
#include "tests/launcher/test_log.h"
#include "tests/launcher/test_server.h"

namespace {

namespace wh = platform::window_host;
using launchertest::TestLog;
using Strings = std::vector<std::string>;

// What the fake VM saw and how it behaves, shared with the test.
struct VmScript {
    // initOk and prepareOk set what initVM and prepareClass return.
    bool initOk = true;
    bool prepareOk = true;
    // Makes runClass keep serving after a shutdown request.
    bool ignoreShutdown = false;
    // Read only after a connection is accepted, so it takes effect at the next connection.
    std::atomic<bool> release{false};  // ends a server that ignores its shutdown
    // The port served when no -port argument is given; set by makeMainThread.
    std::uint16_t defaultPort = 0;
    // Guards the three recorded values, which are written on the VM's thread and read by the test.
    std::mutex lock;
    Strings arguments;
    std::string classPath;
    std::string className;
};

// Records what the launcher hands the VM into the shared VmScript, and serves plain HTTP replies
// on its port until asked to shut down.
class FakeServerVm final : public launcher::ServerVm {
public:
    explicit FakeServerVm(VmScript& script) : m_script(script) {}

    bool initVM(const std::string& classPath, jvmhost::LauncherSettings&, const std::string&,
                logging::Logger&) override {
        std::lock_guard lock(m_script.lock);
        m_script.classPath = classPath;
        return m_script.initOk;
    }
    // Scans argument pairs for -port: with {"-port", "1025"} the port becomes 1025. A -port in
    // last place has no value and is skipped.
    bool prepareClass(const char* className, int argc, const char* const* argv) override {
        std::lock_guard lock(m_script.lock);
        m_script.className = className;
        m_script.arguments.assign(argv, argv + argc);
        m_port = m_script.defaultPort;
        for (int i = 0; i + 1 < argc; ++i) {
            if (std::string(argv[i]) == "-port") m_port = static_cast<std::uint16_t>(std::stoi(argv[i + 1]));
        }
        return m_script.prepareOk;
    }
    // Serves until it receives the shutdown request, like the sample server.
    bool runClass() override {
        // A port that cannot be listened on makes runClass fail.
        const int fd = launchertest::listenOn(m_port);
        if (fd < 0) return false;
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            // A failed accept is retried.
            if (peer < 0) continue;
            char buffer[256] = {};
            // Only the first chunk, up to 255 bytes, is examined. The got check keeps request
            // empty on error.
            const ssize_t got = ::recv(peer, buffer, sizeof buffer - 1, 0);
            const std::string request(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
            // Matches the launcher's shutdown request line, GET /shutdown followed by a blank.
            if (request.starts_with("GET /shutdown ") && !m_script.ignoreShutdown) {
                ::close(peer);
                ::close(fd);
                return true;
            }
            if (m_script.release) {
                ::close(peer);
                ::close(fd);
                return true;
            }
            // Other requests get a short HTTP/1.0 reply whose Server value shows up in the
            // launcher's log. MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE.
            const std::string answer = "HTTP/1.0 200 OK\r\nServer: Jetty/4.2.20\r\n\r\nhello";
            ::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(peer);
        }
    }

private:
    VmScript& m_script;
    std::uint16_t m_port = 0;
};

// Browser windows are real processes that live until the test ends them.
class FakeBrowser final : public launcher::Browser {
public:
    // Each launch starts a real sleep 60 process, whatever the URL. It records the URL and handle
    // under the test's lock, because launches come from the launcher's threads while the test
    // reads the lists.
    explicit FakeBrowser(std::mutex& lock, std::vector<launcher::ProcessHandle>& started, Strings& urls)
        : m_lock(lock), m_started(started), m_urls(urls) {}
    // Does nothing; starting sleep needs no path.
    void executablePath() override {}
    launcher::ProcessHandle launch(const std::string& url) override {
        int error = 0;
        // The start error is not checked here.
        launcher::ProcessHandle process = launcher::ProcessHandle::start({"sleep", "60"}, "", error);
        std::lock_guard lock(m_lock);
        m_urls.push_back(url);
        m_started.push_back(process);
        return process;
    }

private:
    std::mutex& m_lock;
    std::vector<launcher::ProcessHandle>& m_started;
    Strings& m_urls;
};

// Messages posted to the test's window, with the thread that handles them.
struct Inbox {
    std::mutex lock;
    std::vector<std::pair<std::uint32_t, wh::WParam>> messages;
};
// Global, because recordingProc is a plain function with no context to reach the fixture.
Inbox g_inbox;

// Records each dispatched message with its wParam, which for NG_ERROR carries the error code.
wh::Result recordingProc(wh::Window, std::uint32_t message, wh::WParam wParam, wh::LParam) {
    std::lock_guard lock(g_inbox.lock);
    g_inbox.messages.emplace_back(message, wParam);
    return 0;
}

class MainThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, so the window class is registered once per process however many tests run.
        static bool registered = wh::registerClass("main-thread-test", recordingProc);
        ASSERT_TRUE(registered);
        std::uint32_t error = 0;
        m_window = wh::createWindow("main-thread-test", "", error);
        ASSERT_NE(m_window, 0u);
        std::lock_guard lock(g_inbox.lock);
        // Cleared so that a message left from an earlier test cannot satisfy this test's waits.
        g_inbox.messages.clear();
    }
    void TearDown() override {
        wh::destroyWindow(m_window);
        std::lock_guard lock(m_browserLock);
        // Ends every browser process, so no sleep outlives the test.
        for (const auto& process : m_browsers) process.terminate();
    }

    // Loads settings, picks the base port and builds the shared WorkerState with program directory
    // /opt/app/. Its factory gives each VM this test's script. The port search and probe timing
    // are then set on the thread, before start.
    std::unique_ptr<launcher::MainThread> makeMainThread(const std::string& settings, Strings arguments) {
        m_config.loadText(settings);
        const std::uint16_t base = launchertest::freePortRun(3);
        m_script.defaultPort = base;
        m_state = std::make_shared<launcher::WorkerState>(m_log, m_config, "/opt/app/", m_window,
                                                          [this] { return std::make_unique<FakeServerVm>(m_script); });
        auto thread = std::make_unique<launcher::MainThread>(
            m_state, std::move(arguments), std::make_unique<FakeBrowser>(m_browserLock, m_browsers, m_urls), m_url);
        thread->m_portSearch = {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 3)};
        thread->m_probeTiming = {50, 2000};
        return thread;
    }

    // Runs the message loop's part: waits for `message` to be posted.
    bool waitForMessage(std::uint32_t message, wh::WParam* wParam = nullptr, int seconds = 20) {
        // Scans the whole inbox on each pass, so a message posted earlier in the test also counts.
        // Between passes, drainQueue dispatches queued messages into recordingProc, and passes run
        // 20 ms apart until the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(g_inbox.lock);
                for (const auto& [posted, w] : g_inbox.messages) {
                    if (posted == message) {
                        if (wParam) *wParam = w;
                        return true;
                    }
                }
            }
            drainQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void drainQueue() {
        // Hand queued messages to the window, as the shell's loop does; a
        // quit marker ends the wait without blocking.
        wh::postQuitMessage(0);
        wh::Message message;
        while (wh::getMessage(message)) wh::dispatchMessage(message);
    }
    // Under m_browserLock, because FakeBrowser::launch appends from the launcher's thread.
    std::size_t browserCount() {
        std::lock_guard lock(m_browserLock);
        return m_browsers.size();
    }
    launcher::ProcessHandle browser(std::size_t index) {
        std::lock_guard lock(m_browserLock);
        // at() fails the test with an exception if the index is past the started browsers.
        return m_browsers.at(index);
    }

    TestLog m_log;
    launcher::IniConfig m_config;
    std::shared_ptr<launcher::WorkerState> m_state;
    VmScript m_script;
    // Base address and page of the URL handed to each MainThread's browser.
    launcher::ServerUrl m_url{"http://127.0.0.1", "index.html"};
    wh::Window m_window = 0;
    std::mutex m_browserLock;
    std::vector<launcher::ProcessHandle> m_browsers;
    Strings m_urls;
};

TEST_F(MainThreadTest, ServerBrowserRestartsAndShutdown) {
    auto mainThread =
        makeMainThread("[webserver]\nclassname=com.example.Server\nclasspath=.\\lib\\s.jar\n", {"a", "b"});
    // start() runs the launcher on its own thread; NG_STARTED arrives once the server answers.
    mainThread->start();
    ASSERT_TRUE(waitForMessage(launcher::NG_STARTED)) << m_log.text();
    // Polls up to 2 s for the first browser.
    for (int i = 0; i < 200 && browserCount() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(browserCount(), 1u);

    // Two restarts from this thread (the shell's): three browsers, the newest watched.
    mainThread->restartBrowser();
    mainThread->restartBrowser();
    ASSERT_EQ(browserCount(), 3u);
    // Ending an older browser must not end the launcher; the 1.5 s pause gives a watcher time to
    // react.
    browser(0).terminate();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    {
        std::lock_guard lock(g_inbox.lock);
        EXPECT_EQ(std::count_if(g_inbox.messages.begin(), g_inbox.messages.end(),
                                [](const auto& m) { return m.first == launcher::NG_DESTROY; }),
                  0)
            << "closing an older browser does not end the launcher";
    }
    // Ending the newest, watched browser posts NG_DESTROY.
    browser(2).terminate();
    ASSERT_TRUE(waitForMessage(launcher::NG_DESTROY)) << m_log.text();

    mainThread.reset();  // the shell's WM_DESTROY
    // Browser 1 was no longer watched and is still running after the MainThread is destroyed.
    EXPECT_EQ(browser(1).wait(0), platform::threads::kWaitTimeout) << "a window the launcher no longer watches stays";

    const std::string port = std::to_string(m_script.defaultPort);
    // Dots in the class name become slashes.
    EXPECT_EQ(m_script.className, "com/example/Server");
    // .\lib\s.jar is expanded with /opt/app/ and its backslash is turned into a slash.
    EXPECT_EQ(m_script.classPath, "/opt/app/lib/s.jar");
    // The default port was free, so there is no -port pair. The launcher arguments a and b follow
    // the fixed head, and the web app path is ./web although the settings name none.
    EXPECT_EQ(m_script.arguments, (Strings{"-socktimeout", "-nostdout", "a", "b", "-webapp", "./web"}));
    EXPECT_EQ(m_urls, (Strings(3, "http://127.0.0.1/index.html")));
    EXPECT_TRUE(m_log.inOrder({"  MainThread::run",
                               "  port " + port + " is free",
                               "  m_szOstraID:Jetty/4.2.20",
                               "  shutdownString:GET /shutdown HTTP/1.0",
                               "key=classname value=com.example.Server",
                               "key=classpath value=.\\lib\\s.jar",
                               "  jvm arguments",
                               "    arg0:-socktimeout",
                               "    arg5:./web",
                               "  created JVM Thread",
                               "  started JVM Thread and wait g_jvmReady signal",
                               "  g_jvmReady signal, JVM state:OK",
                               "  trying find web server 30 times",
                               "  server found",
                               "  JVM started ok - wait if selected browser",
                               "  send message NG_STARTED",
                               "  MainThread::run():wait for end browser run",
                               "  MainThread::run():browser closed",
                               "  send message NG_DESTROY",
                               "  MainThread: end run()",
                               "  ~MainThread: shutdown()",
                               "  MainThread shutdown...",
                               "  browser terminating...",
                               "  trying to shut down web server 5 times",
                               "  shutdown request sent.",
                               "  ~JVMThread() finished",
                               "  ~MainThread: waitForEnd();",
                               "  ~MainThread:exit"}))
        << m_log.text();
    EXPECT_TRUE(m_log.inOrder(
        {"  JVMThread running...", "  JVMThread:classpath:.\\lib\\s.jar", "  JVMThread:classname:com/example/Server",
         "  JVMThread:szBufPath:/opt/app/", "  JVMThread:JVMInvoker constructed", "  JVMThread:initVM() ok",
         "  JVMThread:prepareClass() ok, set jvmReady signal", "  JVMThread:try runClass()",
         "  JVMThread:runClass() exit, send message NG_DESTROY", "  JVMThread:JVMInvoker deleted"}))
        << m_log.text();
}

TEST_F(MainThreadTest, BusyDefaultPortGivesPortArgumentAndUrl) {
    auto mainThread = makeMainThread("", {});
    // Holding the default port makes the port search move on.
    const int held = launchertest::listenOn(m_script.defaultPort);
    ASSERT_GE(held, 0);
    mainThread->start();
    ASSERT_TRUE(waitForMessage(launcher::NG_STARTED)) << m_log.text();
    // base + 1 is the next port the search tries.
    const std::string port = std::to_string(m_script.defaultPort + 1);
    EXPECT_EQ((Strings(m_script.arguments.begin(), m_script.arguments.begin() + 4)),
              (Strings{"-socktimeout", "-nostdout", "-port", port}));
    EXPECT_TRUE(m_log.inOrder({"  default port is busy", "  port " + port + " is free", "add -port param", port}));
    mainThread.reset();  // Exit while the browser runs: no second NG_DESTROY
    ::close(held);
    EXPECT_EQ(m_urls, (Strings{"http://127.0.0.1:" + port + "/index.html"}));
    // The launcher's shutdown ended the browser it was watching.
    EXPECT_EQ(browser(0).wait(0), platform::threads::kWaitObject0);
    EXPECT_FALSE(m_log.has("  send message NG_DESTROY")) << m_log.text();
}

TEST_F(MainThreadTest, VmFailuresReportStartErrors) {
    struct Case {
        bool initOk;
        bool prepareOk;
        int error;
        const char* line;
    };
    // An init failure reports kStartErrorNoJvm and a prepare failure kStartErrorServerClass; the
    // code arrives as NG_ERROR's wParam.
    const Case cases[] = {
        {false, true, launcher::kStartErrorNoJvm, "  JVMThread:JVM init failed"},
        {true, false, launcher::kStartErrorServerClass, "  JVMThread:prepareClass() failed(class not found)"},
    };
    for (const Case& c : cases) {
        {
            // SetUp runs once for the whole loop, so each case clears the inbox itself.
            std::lock_guard lock(g_inbox.lock);
            g_inbox.messages.clear();
        }
        auto mainThread = makeMainThread("", {});
        // Set before start, because the VM's thread reads them.
        m_script.initOk = c.initOk;
        m_script.prepareOk = c.prepareOk;
        mainThread->start();
        wh::WParam error = 0;
        ASSERT_TRUE(waitForMessage(launcher::NG_ERROR, &error)) << m_log.text();
        EXPECT_EQ(static_cast<int>(error), c.error);
        mainThread.reset();
        EXPECT_TRUE(m_log.inOrder({c.line, "  JVMThread:JVMInvoker deleted", "  g_jvmReady signal, JVM state:failed",
                                   "  send message NG_ERROR " + std::to_string(c.error)}))
            << m_log.text();
        // A failed start starts no browser.
        EXPECT_EQ(browserCount(), 0u);
    }
}

TEST_F(MainThreadTest, VmThreadThatOutlivesItsWaitIsLeftAlone) {
    auto mainThread = makeMainThread("", {});
    // The server answers every shutdown request and keeps serving.
    m_script.ignoreShutdown = true;
    mainThread->start();
    ASSERT_TRUE(waitForMessage(launcher::NG_STARTED)) << m_log.text();
    const auto started = std::chrono::steady_clock::now();
    mainThread.reset();  // 5 ignored requests, then the 10-second wait
    // Five ignored requests plus the ten-second wait must still end within 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // The launcher keeps the unfinished VM thread instead of destroying it.
    EXPECT_TRUE(m_state->vmThreadAbandoned);
    EXPECT_TRUE(
        m_log.inOrder({"  trying to shut down web server 5 times", "  shutdown request sent.",
                       "  JVMThread did not end in time - left running until the process exits", "  ~MainThread:exit"}))
        << m_log.text();
    EXPECT_FALSE(m_log.has("  ~JVMThread() finished")) << "its object was not destroyed";
    const Strings lines = m_log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  shutdown request sent."), 5);

    // What the process's end does to it here: the server ends and its thread finishes on a live object.
    m_script.release = true;
    // The test takes ownership of the left thread object, so it can wait for it and delete it.
    std::unique_ptr<thread::Thread> left(m_state->abandonedVmThread.load());
    ASSERT_TRUE(left);
    // Any connection wakes the server's accept.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_script.defaultPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
    // The thread ends within 10 s and deletes its invoker while its object is still alive.
    EXPECT_EQ(left->wait(10000), platform::threads::kWaitObject0);
    EXPECT_TRUE(m_log.has("  JVMThread:JVMInvoker deleted"));
}

}  // namespace
