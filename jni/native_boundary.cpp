#include "jni/native_boundary.h"

namespace jnibridge {

void throwJavaException(JNIEnv* env, const char* className, const char* message) noexcept {
    if (env->ExceptionCheck()) return;
    jclass exceptionClass = env->FindClass(className);
    if (exceptionClass == nullptr) return;  // FindClass left its own error pending
    // A failing ThrowNew leaves the VM's error about it pending instead.
    static_cast<void>(env->ThrowNew(exceptionClass, message));
    env->DeleteLocalRef(exceptionClass);
}

}  // namespace jnibridge
