// The launcher's half of the VM host: VM creation from the launcher's
// settings, and the server class's static main run on the creating thread.
#include "jvmhost/jvm_invoker.h"

#include "jvmhost/launcher_vm_options.h"
#include "platform/memory/memory.h"

namespace jvmhost {

namespace {

// A Java string of `bytes` decoded as UTF-8, malformed sequences replaced:
// text from a command line is not always the modified UTF-8 the VM expects.
jstring javaString(JNIEnv* env, jclass stringClass, jmethodID fromBytes, jstring charset, const char* bytes) {
    const jsize length = static_cast<jsize>(std::char_traits<char>::length(bytes));
    const jbyteArray array = env->NewByteArray(length);
    if (!array) return nullptr;
    env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(bytes));
    const auto text = static_cast<jstring>(env->NewObject(stringClass, fromBytes, array, charset));
    env->DeleteLocalRef(array);
    return text;
}

}  // namespace

bool JVMInvoker::initVM(const std::string& classPath, LauncherSettings& settings, const std::string& programDirectory,
                        logging::Logger& log) noexcept {
    try {
        const std::string library = launcherJvmLibrary(settings, programDirectory);
        if (library.empty() || !loadLibrary(library)) return false;
        const std::uint64_t megabytes = platform::memory::totalPhysicalBytes() >> 20;
        const std::vector<std::string> options = launcherVmOptions(settings, classPath, megabytes, log);
        if (!heapSizesConsistent(options)) {
            log.log("  initial heap larger than the maximum heap: VM not created");
            return false;
        }
        return acquireVm(options);
    } catch (...) {
        return false;  // only allocation can throw here; the VM does not exist then
    }
}

bool JVMInvoker::prepareClass(const char* className, int argc, const char* const* argv) noexcept {
    JNIEnv* env = m_env;
    if (!env || !className || argc < 0) return false;
    // Each step runs only after the previous one succeeded: JNI may not be
    // called with an exception pending.
    bool ready = false;
    m_mainClass = env->FindClass(className);
    if (m_mainClass) m_mainMethod = env->GetStaticMethodID(m_mainClass, "main", "([Ljava/lang/String;)V");
    const jclass stringClass = m_mainMethod ? env->FindClass("java/lang/String") : nullptr;
    if (stringClass) m_mainArgs = env->NewObjectArray(argc, stringClass, nullptr);
    if (m_mainArgs) {
        const jmethodID fromBytes = env->GetMethodID(stringClass, "<init>", "([BLjava/lang/String;)V");
        const jstring charset = fromBytes ? env->NewStringUTF("UTF-8") : nullptr;
        ready = charset != nullptr;
        for (int i = 0; ready && i < argc; ++i) {
            const jstring argument = javaString(env, stringClass, fromBytes, charset, argv[i] ? argv[i] : "");
            ready = argument != nullptr;
            if (argument) {
                env->SetObjectArrayElement(m_mainArgs, i, argument);
                env->DeleteLocalRef(argument);
            }
        }
        if (charset) env->DeleteLocalRef(charset);
    }
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        ready = false;
    }
    return ready;
}

bool JVMInvoker::runClass() noexcept {
    JNIEnv* env = m_env;
    if (!env || !m_mainClass || !m_mainMethod || !m_mainArgs) return false;
    m_running = true;
    env->CallStaticVoidMethod(m_mainClass, m_mainMethod, m_mainArgs);
    m_running = false;
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        return false;
    }
    return true;
}

}  // namespace jvmhost
