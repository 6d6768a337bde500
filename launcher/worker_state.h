#pragma once
// What the shell and the two worker threads share besides the window's
// message queue. Every flag is atomic; the object outlives the threads (a
// VM thread left running at exit holds it until the process ends).

#include <atomic>
#include <memory>
#include <string>

#include "common/logger.h"
#include "common/thread/sync.h"
#include "common/thread/thread.h"
#include "jvmhost/launcher_settings.h"
#include "launcher/server_vm.h"
#include "platform/window_host/window_host.h"

namespace launcher {

struct WorkerState {
    WorkerState(logging::Logger& log, jvmhost::LauncherSettings& config, std::string programDirectory,
                platform::window_host::Window window, ServerVmFactory makeVm)
        : log(log),
          config(config),
          programDirectory(std::move(programDirectory)),
          window(window),
          makeVm(std::move(makeVm)) {}

    logging::Logger& log;
    jvmhost::LauncherSettings& config;
    const std::string programDirectory;  // ends with the separator
    const platform::window_host::Window window;
    const ServerVmFactory makeVm;

    std::atomic<int> startError{0};
    std::atomic<bool> jvmOk{false};            // g_jvmOk
    thread::SyncEvent jvmReady{false, false};  // g_jvmReady
    // Set when a VM thread outlived its wait at exit: the process must then
    // end without running anything that thread may still use. The thread's
    // object is left alive (never deleted under its running thread) and
    // recorded here.
    std::atomic<bool> vmThreadAbandoned{false};
    std::atomic<thread::Thread*> abandonedVmThread{nullptr};
};

}  // namespace launcher
