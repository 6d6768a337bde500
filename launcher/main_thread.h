#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/thread/sync.h"
#include "common/thread/thread.h"
#include "launcher/browser.h"
#include "launcher/jvm_thread.h"
#include "launcher/server_connection.h"
#include "launcher/server_url.h"
#include "launcher/worker_state.h"

namespace launcher {

// Carries the server's life: port, VM thread, probes, browser, shutdown.
class MainThread final : public thread::Thread {
public:
    MainThread(std::shared_ptr<WorkerState> state, std::vector<std::string> launcherArguments,
               std::unique_ptr<Browser> browser, ServerUrl& url);
    // Shuts everything down and waits for the thread.
    ~MainThread() override;

    void run() override;

    // The shell's NG_RESTART: one more browser window on the start page.
    void restartBrowser();

    // For tests: shorter waits and another port range.
    PortSearch m_portSearch;
    ProbeTiming m_probeTiming;

private:
    bool defineFreePort();
    bool checkServer();
    ProcessHandle startBrowser();
    void watchBrowser();
    void shutdown();
    void post(std::uint32_t message, int wParam);
    void postError(int code);

    std::shared_ptr<WorkerState> m_state;
    const std::vector<std::string> m_launcherArguments;  // program name excluded
    std::unique_ptr<Browser> m_browser;
    ServerUrl& m_url;
    bool m_addPortArgument = false;
    std::string m_portText;
    std::uint16_t m_port = 80;
    std::unique_ptr<JVMThread> m_jvmThread;
    std::atomic<bool> m_notifyOnBrowserEnd{true};
    std::string m_szOstraID;
    std::string m_shutdownString;
    std::atomic<bool> m_initializing{false};
    std::atomic<bool> m_stopRequested{false};
    // Guards hBrowser and the browser object, which the shell's restarts use too.
    thread::CritSect m_browserLock;
    ProcessHandle m_hBrowser;
};

}  // namespace launcher
