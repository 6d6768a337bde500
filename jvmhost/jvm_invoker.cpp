/*
 * Hosts a Java VM inside this process and runs one Java class in it. The VM library is loaded
 * first, then acquireVm either joins a VM already running in the process or creates a new one, and
 * runDispatcherClass constructs the class and calls its run(). The flags m_createdVm and
 * m_attachedThread record what this host owns, and they decide whether the destructor destroys the
 * VM, detaches the thread, or does nothing. leaveVmRunning clears those flags so the VM outlives
 * the host.
 */
#include "jvmhost/jvm_invoker.h"

#include "jvmhost/jvm_library_lookup.h"
#include "platform/text/system_text.h"

#include <algorithm>
#include <memory>

namespace jvmhost {
namespace {

using CreateJavaVm = jint(JNICALL*)(JavaVM**, void**, void*);
using GetCreatedJavaVms = jint(JNICALL*)(JavaVM**, jsize, jsize*);

// Java's long of a 32-bit handle: widened with its sign, as the Windows side does.
jlong handleAsLong(std::int32_t handle) { return static_cast<jlong>(handle); }

}  // namespace

// leaveVmRunning resets both flags, so after a handoff this destructor touches neither the VM nor
// the thread.
JVMInvoker::~JVMInvoker() {
    if (m_vm && m_createdVm) {
        // Waits for the VM's non-daemon threads; the result cannot be acted on.
        static_cast<void>(m_vm->DestroyJavaVM());
    } else if (m_vm && m_attachedThread) {
        // A VM this host only joined is never destroyed here; the thread is detached only if this
        // host attached it.
        static_cast<void>(m_vm->DetachCurrentThread());
    }
}

void JVMInvoker::leaveVmRunning() noexcept {
    if (m_attachedThread && m_vm) static_cast<void>(m_vm->DetachCurrentThread());
    // The VM keeps running after the handoff, so its library has to stay loaded too.
    if (m_library) m_library->keepLoaded();
    m_vm = nullptr;
    m_env = nullptr;
    m_createdVm = false;
    m_attachedThread = false;
    // The logger is dropped because it is only guaranteed to outlive the host, not the VM.
    m_logger = nullptr;
}

void JVMInvoker::log(const char* text) const {
    if (m_logger) m_logger->log(text);
}

bool JVMInvoker::loadLibrary(const std::string& path) {
    // Only the loader's own complaint is lost; the line says what failed.
    m_library = platform::DynamicLibrary::load(path);
    if (!m_library) {
        log("Could not load the JVM dll");
        return false;
    }
    return true;
}

bool JVMInvoker::acquireVm(const std::vector<std::string>& options) {
    const auto create = m_library->function<CreateJavaVm>("JNI_CreateJavaVM");
    if (!create) {
        log("Could not find the JNI_CreateJavaVM entry point");
        return false;
    }

    // A process holds one VM at most: a host that comes later joins it.
    if (const auto created = m_library->function<GetCreatedJavaVms>("JNI_GetCreatedJavaVMs")) {
        JavaVM* existing = nullptr;
        jsize count = 0;
        // Asks for at most one VM, which is as many as a process can hold.
        if (created(&existing, 1, &count) == JNI_OK && count > 0 && existing) {
            void* env = nullptr;
            jint state = existing->GetEnv(&env, JNI_VERSION_1_2);
            // Only a thread that was detached gets attached here, so only then does this host own
            // the attachment; a thread that is already attached (GetEnv returns JNI_OK) is left
            // alone.
            if (state == JNI_EDETACHED) {
                state = existing->AttachCurrentThread(&env, nullptr);
                m_attachedThread = state == JNI_OK;
            }
            // Also covers a VM that rejects JNI_VERSION_1_2, because GetEnv then returns neither
            // JNI_OK nor JNI_EDETACHED.
            if (state != JNI_OK || !env) {
                log("  Could not attach to the Java VM already running in this process");
                return false;
            }
            log("  A Java VM already runs in this process: using it");
            m_vm = existing;
            m_env = static_cast<JNIEnv*>(env);
            return true;
        }
    }

    // The VM reads its options in the system's narrow code page, which on Windows is not UTF-8.
    const std::size_t first = m_options.size();
    // m_options outlives this call, so the optionString pointers stay valid for the VM. The
    // records are built only after every push_back, because a reallocation while pushing could
    // move the strings. For example, if two options remain from an earlier attempt, first is 2 and
    // the first new option is m_options[2].
    for (const auto& option : options) m_options.push_back(platform::text::toSystemNarrow(option));
    std::vector<JavaVMOption> records(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        records[i].optionString = const_cast<char*>(m_options[first + i].c_str());
        records[i].extraInfo = nullptr;
    }
    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_2;
    arguments.nOptions = static_cast<jint>(records.size());
    arguments.options = records.data();
    // With JNI_FALSE, an option the VM does not know makes creation fail instead of being skipped.
    arguments.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    void* env = nullptr;
    if (create(&vm, &env, &arguments) != JNI_OK || !vm || !env) {
        log("Could not init VM");
        return false;
    }
    m_vm = vm;
    m_env = static_cast<JNIEnv*>(env);
    m_createdVm = true;
    return true;
}

bool JVMInvoker::runInstance(const char* jvmPath, const std::string& classPath, const std::string& libraryPath,
                             const std::string& className, std::int32_t firstHandle,
                             std::int32_t secondHandle) noexcept {
    try {
        std::string library;
        // If jvmPath is null or empty and the registry has no entry, library stays empty and is
        // still passed to loadLibrary.
        if (jvmPath && *jvmPath) {
            library = jvmPath;
        } else if (auto found = findJvmLibrary()) {
            library = std::move(*found);
            logf("jvmpath=%s", library.c_str());
        }
        if (!loadLibrary(library)) return false;
        // This is checked before any options are built; acquireVm looks the entry point up again
        // with its typed signature.
        if (!m_library->symbol("JNI_CreateJavaVM")) {
            log("Could not find the JNI_CreateJavaVM entry point");
            return false;
        }

        const std::string classPathOption = "-Djava.class.path=" + classPath;
        const std::string libraryPathOption = "-Djava.library.path=" + libraryPath;
        logf("classpath option:%s", classPathOption.c_str());
        logf("library path option:%s", libraryPathOption.c_str());
        if (!acquireVm({classPathOption, libraryPathOption})) return false;

        const bool result = runDispatcherClass(className, firstHandle, secondHandle);
        // The environment pointer is valid only on an attached thread, so it is cleared together
        // with the detach.
        if (m_attachedThread) {
            // The thread belongs to its caller again; the VM stays.
            static_cast<void>(m_vm->DetachCurrentThread());
            m_attachedThread = false;
            m_env = nullptr;
        }
        return result;
    } catch (const std::exception& error) {
        logf("  JVMThread:runInstance() failed(%s)", error.what());
    } catch (...) {
        log("  JVMThread:runInstance() failed");
    }
    return false;
}

bool JVMInvoker::runDispatcherClass(const std::string& className, std::int32_t firstHandle, std::int32_t secondHandle) {
    JNIEnv* env = m_env;
    // Everything made below is released together, whoever owns the thread.
    if (env->PushLocalFrame(16) != JNI_OK) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        log("  JVMThread:runClass() failed(exception occured)");
        return false;
    }
    std::string slashed = className;
    // For example, "com.example.Main" becomes "com/example/Main", the form FindClass expects.
    std::replace(slashed.begin(), slashed.end(), '.', '/');
    logf("  try to find class %s", slashed.c_str());
    const jclass type = env->FindClass(slashed.c_str());
    if (type) {
        log("  try to find class constructor");
        const jmethodID constructor = env->GetMethodID(type, "<init>", "(JJ)V");
        jvalue arguments[2];
        // A handle of -1 is passed as the long -1, not as 4294967295.
        arguments[0].j = handleAsLong(firstHandle);
        arguments[1].j = handleAsLong(secondHandle);
        log("  try to create instance");
        // A null constructor means GetMethodID has left NoSuchMethodError pending, which the check
        // below reports.
        const jobject instance = constructor ? env->NewObjectA(type, constructor, arguments) : nullptr;
        if (instance) {
            log("  JVMThread:try run()");
            const jmethodID run = env->GetMethodID(type, "run", "()V");
            if (run) env->CallVoidMethodA(instance, run, nullptr);
        }
    }
    bool result = true;
    // One check is enough for every step above: each failed lookup, and any exception thrown by
    // run(), leaves an exception pending.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        log("  JVMThread:runClass() failed(exception occured)");
        result = false;
    } else {
        log("  JVMThread:runClass() exit");
    }
    // The frame is popped only after the exception has been cleared.
    env->PopLocalFrame(nullptr);
    return result;
}

}  // namespace jvmhost
