/*
 * Runs the server inside a Java VM on a thread of its own. run builds the class path, gets a VM
 * from the shared WorkerState, initialises it, prepares the server class with the stored arguments
 * and runs its main. Results reach the main thread through WorkerState: jvmOk with the jvmReady
 * event marks a usable VM, startError records why the start failed, and a main that returns posts
 * NG_DESTROY to the window. Each path through run sets jvmReady, so MainThread's wait on it ends.
 */
#include "launcher/jvm_thread.h"

#include <algorithm>

#include "launcher/messages.h"
#include "launcher/server_arguments.h"

namespace launcher {

JVMThread::JVMThread(std::shared_ptr<WorkerState> state, std::string classPath, std::string className,
                     std::vector<std::string> arguments)
    : m_state(std::move(state)),
      m_classPath(std::move(classPath)),
      m_className(std::move(className)),
      m_arguments(std::move(arguments)) {}

JVMThread::~JVMThread() {
    // Gives run up to 10000 to end before the members it uses are destroyed.
    wait(10000);
    m_state->log.log("  ~JVMThread() finished");
}

void JVMThread::run() {
    logging::Logger& log = m_state->log;
    log.log("  JVMThread running...");
    // The VM takes slash-separated class names, so "a.b.Server" becomes "a/b/Server".
    std::replace(m_className.begin(), m_className.end(), '.', '/');
    log.logf("  JVMThread:classpath:%s", m_classPath.c_str());
    log.logf("  JVMThread:classname:%s", m_className.c_str());
    log.logf("  JVMThread:szBufPath:%s", m_state->programDirectory.c_str());
    // ".\\" entries are first resolved against the program directory, then separators and list
    // delimiters take the platform form.
    const std::string classPath = platformClassPath(expandClassPath(m_classPath, m_state->programDirectory));

    {
        // The VM lives only inside this block, so it is destroyed before jvmOk is cleared and
        // jvmReady set at the end.
        const std::unique_ptr<ServerVm> vm = m_state->makeVm();
        ServerVm& invoker = *vm;
        log.log("  JVMThread:JVMInvoker constructed");
        if (!invoker.initVM(classPath, m_state->config, m_state->programDirectory, log)) {
            log.log("  JVMThread:JVM init failed");
            m_state->startError = kStartErrorNoJvm;
        } else {
            log.log("  JVMThread:initVM() ok");
            // The VM took SIGINT and SIGTERM for itself; they belong to the shell's Exit.
            platform::window_host::reclaimExitSignals();
            // The pointers refer to m_arguments, which lives as long as this object and so
            // outlasts the calls.
            std::vector<const char*> argv;
            for (const std::string& argument : m_arguments) argv.push_back(argument.c_str());
            if (!invoker.prepareClass(m_className.c_str(), static_cast<int>(argv.size()), argv.data())) {
                log.log("  JVMThread:prepareClass() failed(class not found)");
                m_state->startError = kStartErrorServerClass;
            } else {
                log.log("  JVMThread:prepareClass() ok, set jvmReady signal");
                m_state->jvmOk = true;
                m_state->jvmReady.set();
                log.log("  JVMThread:try runClass()");
                // serverRunning reads this flag, and MainThread::shutdown stops sending shutdown
                // requests once it is false.
                m_serverRunning = true;
                const bool returned = invoker.runClass();
                m_serverRunning = false;
                if (returned) {
                    log.log("  JVMThread:runClass() exit, send message NG_DESTROY");
                    platform::window_host::postMessage(m_state->window, NG_DESTROY, 0, 0);
                } else {
                    log.log("  JVMThread:runClass() failed(exception occured)");
                    m_state->startError = kStartErrorServerClass;
                }
            }
        }
    }
    log.log("  JVMThread:JVMInvoker deleted");
    m_state->jvmOk = false;
    m_state->jvmReady.set();
}

}  // namespace launcher
