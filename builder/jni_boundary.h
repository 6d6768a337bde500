// Where the natives meet Java: every failure inside a native becomes a
// pending com.norvo.builder.BuilderException, and the native returns normally.
#pragma once

#include "builder/builder_state.h"
#include "jni/jni_string.h"
#include "jni/native_boundary.h"

#include <jni.h>

#include <exception>
#include <string>
#include <utility>

namespace quenlo {

using jnibridge::JniConversionError;
using jnibridge::JniString;

inline constexpr const char* kBuilderExceptionClass = "com/norvo/builder/BuilderException";

// Raises BuilderException with `message` unless the VM already has an
// exception pending (a failed conversion, a missing exception class), which
// then stands.
void raiseBuilderException(JNIEnv* env, const char* message) noexcept;

// Runs `work` under the natives' lock; whatever it throws is handed to Java
// as a BuilderException instead of unwinding into the VM.
// The installer's detail about a failure (which character a code page lacks,
// say) goes to the build log, beside the message Java receives.
template <class Work>
void runNative(JNIEnv* env, Work&& work) noexcept {
    const auto serialized = serializeNatives();
    discardFailureDetail();
    jnibridge::convertFailures(env, kBuilderExceptionClass, "Unexpected failure in the native builder", [&] {
        try {
            work();
        } catch (...) {
            logFailureDetail();
            throw;
        }
    });
}

// The text of an argument for which null and empty mean absent: nullptr then.
inline const char* textOrNull(const JniString& argument) { return argument.absent() ? nullptr : argument.get(); }

// The text of an argument the operation needs; raises
// "<operation>: <name> is missing" when it is absent.
std::string required(const JniString& argument, const char* operation, const char* name);

// The same for an argument taken as it is: only a null reference is missing.
std::string requiredAsIs(const JniString& argument, const char* operation, const char* name);

}  // namespace quenlo
