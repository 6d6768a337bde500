// Where natives meet Java: a failure inside a native becomes a pending Java
// exception and the native returns normally; nothing unwinds into the VM.
#pragma once

#include <jni.h>

#include <exception>

namespace jnibridge {

// Raises an exception of `className` (slash form) with `message`, unless the
// VM already has an exception pending (a failed conversion, a missing
// exception class), which then stands.
void throwJavaException(JNIEnv* env, const char* className, const char* message) noexcept;

// Runs `work`; whatever it throws becomes a pending `className` exception
// with the error's text, or `fallbackMessage` for a throw of no std::exception.
template <class Work>
void convertFailures(JNIEnv* env, const char* className, const char* fallbackMessage, Work&& work) noexcept {
    try {
        work();
    } catch (const std::exception& error) {
        throwJavaException(env, className, error.what());
    } catch (...) {
        throwJavaException(env, className, fallbackMessage);
    }
}

}  // namespace jnibridge
