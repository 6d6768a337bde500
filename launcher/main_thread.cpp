/*
 * Drives the server's life on a thread of its own. run picks a port, reads the webserver section,
 * builds the server's arguments and starts a JVMThread. It then waits on jvmReady, probes the
 * server, posts NG_STARTED and starts the browser, watching it until it closes; failures reach the
 * window as NG_ERROR carrying the start error code. shutdown, called from the destructor, stops
 * the browser, asks the server to stop and waits for the VM thread. m_browserLock guards the
 * browser handle, which run, shutdown and the shell's restartBrowser all use.
 */
#include "launcher/main_thread.h"

#include "launcher/ini_config.h"
#include "launcher/messages.h"
#include "launcher/server_arguments.h"
#include "platform/threads/threads.h"

namespace launcher {

namespace {

constexpr const char* kSection = "webserver";
constexpr int kProbes = 30;
constexpr int kShutdownRequests = 5;
constexpr std::uint32_t kJvmThreadWait = 10000;

}  // namespace

MainThread::MainThread(std::shared_ptr<WorkerState> state, std::vector<std::string> launcherArguments,
                       std::unique_ptr<Browser> browser, ServerUrl& url)
    : m_state(std::move(state)),
      m_launcherArguments(std::move(launcherArguments)),
      m_browser(std::move(browser)),
      m_url(url) {}

MainThread::~MainThread() {
    logging::Logger& log = m_state->log;
    log.log("  ~MainThread: shutdown()");
    shutdown();
    log.log("  ~MainThread: waitForEnd();");
    waitForEnd();
    log.log("  ~MainThread:exit");
}

// The worker threads talk to the shell only through messages to its window; lParam is always 0
// here.
void MainThread::post(std::uint32_t message, int wParam) {
    platform::window_host::postMessage(m_state->window, message, static_cast<platform::window_host::WParam>(wParam), 0);
}

void MainThread::postError(int code) {
    m_state->log.logf("  send message NG_ERROR %d", code);
    post(NG_ERROR, code);
}

// Only a port from the fallback range sets addPortArgument; the default port leaves both the URL
// and the server's arguments without a port.
bool MainThread::defineFreePort() {
    const PortChoice choice = launcher::defineFreePort(m_state->log, m_portSearch);
    if (!choice.found) {
        postError(kStartErrorNoPort);
        return false;
    }
    m_port = choice.port;
    m_portText = std::to_string(choice.port);
    m_addPortArgument = choice.addPortArgument;
    if (m_addPortArgument) m_url.setPort(m_portText);
    return true;
}

// startError is passed so that a socket that cannot open ends the probe loop in run with
// kStartErrorNoPort.
bool MainThread::checkServer() {
    return launcher::checkServer(m_state->log, m_port, m_szOstraID, m_state->startError, m_probeTiming);
}

ProcessHandle MainThread::startBrowser() {
    thread::CritSectLock lock(m_browserLock);
    return m_browser->launch(m_url.toString());
}

// startBrowser holds the lock only for the launch, and the lock is taken again to swap the handle,
// so watchBrowser and shutdown see either the old browser or the new one.
void MainThread::restartBrowser() {
    ProcessHandle started = startBrowser();
    thread::CritSectLock lock(m_browserLock);
    // A failed restart keeps the browser that still runs: the watch and the
    // shutdown go on to see it.
    if (started) {
        m_hBrowser = started;
    } else {
        m_state->log.log("  restart of the browser failed");
    }
}

// Polls the browser every 1000 ms, waiting outside the lock so restarts and shutdown can proceed
// meanwhile. With no browser handle it returns at once.
void MainThread::watchBrowser() {
    ProcessHandle watched;
    {
        thread::CritSectLock lock(m_browserLock);
        watched = m_hBrowser;
    }
    if (!watched) return;
    for (;;) {
        const std::uint32_t result = watched.wait(1000);
        {
            thread::CritSectLock lock(m_browserLock);
            // A newer handle is followed even when the old process has already ended, so closing
            // an earlier window does not end the watch.
            if (m_hBrowser && !(m_hBrowser == watched)) {
                watched = m_hBrowser;  // a restart replaced it: follow the newest
                continue;
            }
        }
        if (result == platform::threads::kWaitObject0 || result == platform::threads::kWaitAbandoned) {
            m_state->log.log("  MainThread::run():browser closed");
            return;
        }
        // A failed wait returns at once, so the sleep keeps the loop from spinning.
        if (result == platform::threads::kWaitFailed) platform::threads::sleepMilliseconds(1000);
    }
}

void MainThread::run() {
    logging::Logger& log = m_state->log;
    WorkerState& state = *m_state;
    // While this is true, shutdown waits before terminating anything, so it cannot race the setup
    // below.
    m_initializing = true;
    log.log("  MainThread::run");
    if (m_stopRequested || !defineFreePort()) {
        log.log("  error in defineFreePort() - return");
        m_initializing = false;
        return;
    }

    m_szOstraID = state.config.getValueOr(kSection, "serverID", "Jetty/4.2.20");
    log.logf("  m_szOstraID:%s", m_szOstraID.c_str());
    // The stop request sent at shutdown; the added "\r\n\r\n" ends its HTTP header, so the default
    // becomes "GET /shutdown HTTP/1.0\r\n\r\n".
    m_shutdownString = state.config.getValueOr(kSection, "shutdownRequest", "GET /shutdown HTTP/1.0");
    log.logf("  shutdownString:%s", m_shutdownString.c_str());
    m_shutdownString += "\r\n\r\n";

    ServerArgumentSettings settings;
    settings.addPortArgument = m_addPortArgument;
    settings.port = m_portText;
    settings.launcherArguments = m_launcherArguments;
    if (m_addPortArgument) {
        log.log("add -port param");
        log.log(m_portText.c_str());
    }
    settings.webappPath = state.config.getValueOr(kSection, "webapp_path", "./web");
    // Only logged; the keys that matter are read one by one.
    for (const auto& [key, value] : state.config.getSection(kSection)) {
        log.logf("key=%s value=%s", key.c_str(), value.c_str());
    }
    // Flags count as on only for the text "1", so "true" or "yes" leave them off.
    settings.log = isFlagSet(state.config.getValueOr(kSection, "log", "0"));
    settings.logFile = state.config.getValueOr(kSection, "logfile", "webserver.log");
    settings.debug = isFlagSet(state.config.getValueOr(kSection, "debug", "0"));
    settings.jsp = isFlagSet(state.config.getValueOr(kSection, "jsp", "0"));
    std::vector<std::string> refused;
    const std::vector<std::string> arguments = buildServerArguments(settings, refused);
    for (const std::string& argument : refused) {
        log.logf("  too many server arguments, left out:%s", argument.c_str());
    }
    log.log("  jvm arguments");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        log.logf("    arg%d:%s", static_cast<int>(i), arguments[i].c_str());
    }

    // The default's ".\\" entries are later resolved against the program directory by JVMThread.
    const std::string classPath = state.config.getValueOr(
        kSection, "classpath",
        ".\\lib\\org.mortbay.jmx.jar;.\\lib\\org.mortbay.jetty.jar;.\\lib\\javax.servlet.jar;./lib/kru-server.jar");
    const std::string className = state.config.getValueOr(kSection, "classname", "com.parlo.kru.server.HttpServer");

    m_jvmThread = std::make_unique<JVMThread>(m_state, classPath, className, arguments);
    log.log("  created JVM Thread");
    m_jvmThread->start();
    log.log("  started JVM Thread and wait g_jvmReady signal");

    // Blocks until JVMThread reports, which it does on success and on every failure path alike.
    state.jvmReady.wait();
    const bool jvmOk = state.jvmOk;
    log.logf("  g_jvmReady signal, JVM state:%s", jvmOk ? "OK" : "failed");

    bool browserPhase = false;
    if (jvmOk && !m_stopRequested) {
        log.log("  trying find web server 30 times");
        int probe = 0;
        // Each round ends in success, in a recorded start error, or in a one-second pause; a stop
        // request ends the loop between rounds.
        for (; probe < kProbes && !m_stopRequested; ++probe) {
            if (checkServer()) {
                log.log("  server found");
                if (m_stopRequested) break;
                log.log("  JVM started ok - wait if selected browser");
                thread::sleep(1000);
                log.log("  send message NG_STARTED");
                post(NG_STARTED, 0);
                // Stored under the lock so that shutdown can terminate it and restartBrowser can
                // replace it.
                ProcessHandle browser = startBrowser();
                {
                    thread::CritSectLock lock(m_browserLock);
                    m_hBrowser = browser;
                }
                log.logf("  browser started. hBrowser=%d", static_cast<int>(browser.id()));
                // A stop that arrived during the launch reports kStartErrorStopped instead of
                // watching the browser.
                if (m_stopRequested) {
                    postError(kStartErrorStopped);
                } else {
                    log.log("  MainThread::run():wait for end browser run");
                    // Cleared before the watch so that a waiting shutdown can go on and terminate
                    // the browser, which in turn ends the watch.
                    m_initializing = false;
                    watchBrowser();
                    {
                        thread::CritSectLock lock(m_browserLock);
                        // Cleared so shutdown does not terminate a process that has already ended.
                        m_hBrowser = ProcessHandle();
                    }
                    // shutdown clears this flag first, so a browser closed by shutdown posts no
                    // NG_DESTROY.
                    if (m_notifyOnBrowserEnd) {
                        log.log("  send message NG_DESTROY");
                        post(NG_DESTROY, 0);
                    }
                }
                browserPhase = true;
                break;
            }
            if (state.startError != 0) {
                log.log("  failed connection");
                break;
            }
            log.log("  failed.sleep 1 sec");
            thread::sleep(1000);
        }
        // All 30 probes failed without an error; a stop request leaves the count below 30 and
        // keeps startError as it is.
        if (probe == kProbes) state.startError = kStartErrorNoPort;
    }
    // Outside the browser phase, whatever startError holds is posted, including a JVMThread
    // failure.
    if (!browserPhase) postError(state.startError);
    m_initializing = false;
    log.log("  MainThread: end run()");
}

void MainThread::shutdown() {
    logging::Logger& log = m_state->log;
    // Cleared before the stop flag, so the browser's end that shutdown causes is not reported.
    m_notifyOnBrowserEnd = false;
    m_stopRequested = true;
    log.log("  MainThread shutdown...");
    // Polls every 2000 until run has reached its watch or its return.
    while (m_initializing) {
        log.log("  waiting for thread to init completely before shutdown");
        thread::sleep(2000);
    }
    log.log("  browser terminating...");
    {
        thread::CritSectLock lock(m_browserLock);
        if (m_hBrowser) m_hBrowser.terminate();
    }
    if (!m_jvmThread) return;
    thread::sleep(500);
    log.log("  trying to shut down web server 5 times");
    // Up to 5 requests one second apart, ending early once the server's main has returned.
    for (int i = 0; i < kShutdownRequests && m_jvmThread->serverRunning(); ++i) {
        sendShutdownRequest(log, m_port, m_shutdownString);
        thread::sleep(1000);
    }
    if (m_jvmThread->wait(kJvmThreadWait) != platform::threads::kWaitObject0) {
        // Deleting it now would pull the object from under its running thread;
        // it is left to the end of the process, which must then not wait for it.
        log.log("  JVMThread did not end in time - left running until the process exits");
        m_state->abandonedVmThread = m_jvmThread.release();
        m_state->vmThreadAbandoned = true;
        return;
    }
    m_jvmThread.reset();
}

}  // namespace launcher
