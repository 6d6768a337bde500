#include "builder/jni_boundary.h"

#include "msidb/msi_exception.h"

namespace quenlo {
namespace {

constexpr const char* kExceptionClass = "com/norvo/builder/BuilderException";

[[noreturn]] void missing(const char* operation, const char* name) {
    throw msidb::MsiException(std::string(operation) + ": " + name + " is missing", 0);
}

}  // namespace

void raiseBuilderException(JNIEnv* env, const char* message) noexcept {
    if (env->ExceptionCheck()) return;
    jclass exceptionClass = env->FindClass(kExceptionClass);
    if (exceptionClass == nullptr) return;  // FindClass left its own error pending
    // A failing ThrowNew leaves the VM's error about it pending instead.
    static_cast<void>(env->ThrowNew(exceptionClass, message));
    env->DeleteLocalRef(exceptionClass);
}

std::string required(const JniString& argument, const char* operation, const char* name) {
    if (argument.absent()) missing(operation, name);
    return argument.get();
}

std::string requiredAsIs(const JniString& argument, const char* operation, const char* name) {
    if (argument.isNull()) missing(operation, name);
    return argument.get();
}

}  // namespace quenlo
