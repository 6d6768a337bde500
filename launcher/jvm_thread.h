#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/thread/thread.h"
#include "launcher/worker_state.h"

namespace launcher {

// Creates the VM, prepares the server class and runs its main, which lasts
// as long as the server.
class JVMThread final : public thread::Thread {
public:
    JVMThread(std::shared_ptr<WorkerState> state, std::string classPath, std::string className,
              std::vector<std::string> arguments);
    ~JVMThread() override;

    void run() override;

    // True while the server's main runs inside the VM.
    bool serverRunning() const { return m_serverRunning; }

private:
    std::shared_ptr<WorkerState> m_state;
    const std::string m_classPath;
    std::string m_className;
    const std::vector<std::string> m_arguments;  // a copy: the thread may outlive its creator
    std::atomic<bool> m_serverRunning{false};
};

}  // namespace launcher
