/*
 * Argument checks and error raising for the natives: both readers throw MsiException with
 * "<operation>: <name> is missing", which runNative hands to Java.
 */
#include "builder/jni_boundary.h"

#include "msidb/msi_exception.h"

namespace quenlo {
namespace {

[[noreturn]] void missing(const char* operation, const char* name) {
    throw msidb::MsiException(std::string(operation) + ": " + name + " is missing", 0);
}

}  // namespace

void raiseBuilderException(JNIEnv* env, const char* message) noexcept {
    jnibridge::throwJavaException(env, kBuilderExceptionClass, message);
}

// absent() covers null and empty, so an empty string is refused here but accepted by requiredAsIs.
std::string required(const JniString& argument, const char* operation, const char* name) {
    if (argument.absent()) missing(operation, name);
    return argument.get();
}

std::string requiredAsIs(const JniString& argument, const char* operation, const char* name) {
    if (argument.isNull()) missing(operation, name);
    return argument.get();
}

}  // namespace quenlo
