// The embedded Java VM host: finds the Java runtime's VM library, loads it,
// creates a VM in this process (or joins the one already running) and runs
// Java code in it. Every Java failure is described and cleared here; no
// native exception leaves the host.
#pragma once

#include "common/logger.h"
#include "jvmhost/launcher_settings.h"
#include "platform/dynlib/dynamic_library.h"

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jvmhost {

class JVMInvoker {
public:
    // A host that logs nothing.
    JVMInvoker() = default;
    // A host that logs every step through `logger`, which must outlive it.
    explicit JVMInvoker(logging::Logger& logger) : m_logger(&logger) {}
    // Destroys a VM this host created (on the thread that created it),
    // detaches a thread it attached, and releases the VM library.
    ~JVMInvoker();

    JVMInvoker(const JVMInvoker&) = delete;
    JVMInvoker& operator=(const JVMInvoker&) = delete;

    // Creates the VM with the class path and the library path as its only
    // options (or joins the VM already running in the process), constructs
    // `className` (dotted or slashed) with the two handles as sign-extended
    // `long` values through its "(JJ)V" constructor and calls its "run()".
    // `jvmPath` names the VM library; null or empty looks it up in the
    // registry. True when everything ran without a Java exception.
    bool runInstance(const char* jvmPath, const std::string& classPath, const std::string& libraryPath,
                     const std::string& className, std::int32_t firstHandle, std::int32_t secondHandle) noexcept;

    // The launcher's VM: its library from "jre_path" relative to
    // `programDirectory` (ending with a separator), else the registry's; its
    // options from `settings` (additional options logged through `log`).
    bool initVM(const std::string& classPath, LauncherSettings& settings, const std::string& programDirectory,
                logging::Logger& log) noexcept;
    // `className` in slash form; its static main and the argument array made
    // ready. False (no exception left pending) when anything is missing.
    bool prepareClass(const char* className, int argc, const char* const* argv) noexcept;
    // Runs the prepared main until it returns; false when it ended with a
    // Java exception (described on standard error).
    bool runClass() noexcept;

    // Hands the VM and its library over to the process: they stay after this
    // host is gone (a VM cannot be created twice in one process; a later
    // host joins it). The host stops logging.
    void leaveVmRunning() noexcept;

    // True while a prepared class's static main runs; readable from any thread.
    bool running() const { return m_running.load(); }

    JavaVM* vm() const { return m_vm; }
    JNIEnv* env() const { return m_env; }

private:
    void log(const char* text) const;
    template <class... Args>
    void logf(const char* format, Args... args) const {
        if (m_logger) m_logger->logf(format, args...);
    }

    // Loads the VM library at `path`; false (logged) when it cannot be loaded.
    bool loadLibrary(const std::string& path);
    // Joins a VM already running in the process or creates one with `options`,
    // leaving m_vm and m_env set for the calling thread.
    bool acquireVm(const std::vector<std::string>& options);
    // Steps of runInstance once the VM exists.
    bool runDispatcherClass(const std::string& className, std::int32_t firstHandle, std::int32_t secondHandle);

    logging::Logger* m_logger = nullptr;
    std::optional<platform::DynamicLibrary> m_library;
    JavaVM* m_vm = nullptr;
    JNIEnv* m_env = nullptr;
    bool m_createdVm = false;       // this host created the VM: it destroys it
    bool m_attachedThread = false;  // this host attached the thread: it detaches it
    std::atomic<bool> m_running{false};
    // The class whose static main runs, its method and argument array: local
    // references of the thread that created the VM.
    jclass m_mainClass = nullptr;
    jmethodID m_mainMethod = nullptr;
    jobjectArray m_mainArgs = nullptr;
    // Every option ever given to VM creation; the list only grows.
    std::vector<std::string> m_options;
};

}  // namespace jvmhost
