// The natives of com.norvo.ca.Tavrin, served by the copy of this library that
// the dispatcher's VM loads. None lets a native exception reach the VM.
#include "com_norvo_ca_Tavrin.h"
#include "dispatcher/dispatcher_state.h"
#include "dispatcher/installer_access.h"
#include "jni/jni_string.h"
#include "jni/native_boundary.h"
#include "msidb/msi_exception.h"
#include "msidb/record_set.h"
#include "platform/tempdir/temp_folder.h"

#include <stdexcept>
#include <string>
#include <string_view>

using dispatcher::DispatcherState;
using jnibridge::JniString;

namespace {

constexpr const char* kFailureClass = "java/lang/IllegalStateException";

jstring utfString(JNIEnv* env, const std::string& text) { return env->NewStringUTF(text.c_str()); }

// A Java string decoded from the bytes by the VM's default character set;
// nullptr (with the VM's error pending, if any) when it cannot be made.
jstring bytesString(JNIEnv* env, const std::string& text) {
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass) return nullptr;
    jstring result = nullptr;
    const jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([B)V");
    jbyteArray bytes = constructor ? env->NewByteArray(static_cast<jsize>(text.size())) : nullptr;
    if (bytes) {
        env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()), reinterpret_cast<const jbyte*>(text.data()));
        if (!env->ExceptionCheck()) result = static_cast<jstring>(env->NewObject(stringClass, constructor, bytes));
        env->DeleteLocalRef(bytes);
    }
    env->DeleteLocalRef(stringClass);
    return result;
}

// A jar key names a Binary row and becomes a file name in the temporary
// folder: nothing that could lead the file elsewhere is accepted.
bool acceptableJarName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_norvo_ca_Tavrin_init(JNIEnv* env, jobject, jlong hInstall, jlong hDatabase) {
    jnibridge::convertFailures(env, kFailureClass, "init failed", [&] {
        DispatcherState::instance().init(static_cast<MSIHANDLE>(hInstall & 0xFFFFFFFF),
                                         static_cast<MSIHANDLE>(hDatabase & 0xFFFFFFFF));
    });
}

JNIEXPORT void JNICALL Java_com_norvo_ca_Tavrin_fillActions(JNIEnv* env, jobject, jobject actions) {
    DispatcherState::Access state(DispatcherState::instance());
    if (!state.database() || !actions) return;
    try {
        msidb::RecordSet rows(*state.database(), "SELECT * FROM JavaAction");
        while (rows.next()) {
            const jstring jar = bytesString(env, rows.getString(3));
            const jstring className = bytesString(env, rows.getString(4));
            const jclass mapClass = env->GetObjectClass(actions);
            const jmethodID put =
                env->GetMethodID(mapClass, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
            if (put) {
                jvalue arguments[2];
                arguments[0].l = jar;
                arguments[1].l = className;
                const jobject previous = env->CallObjectMethodA(actions, put, arguments);
                if (previous) env->DeleteLocalRef(previous);
            }
            env->DeleteLocalRef(mapClass);
            if (jar) env->DeleteLocalRef(jar);
            if (className) env->DeleteLocalRef(className);
            // A missing "put", or one that threw, ends the listing with its error pending.
            if (!put || env->ExceptionCheck()) return;
        }
    } catch (const msidb::MsiException&) {
        // Deliberately dropped: a package without the table, or a table that
        // cannot be read, lists what it gave so far.
    } catch (const std::exception& error) {
        jnibridge::throwJavaException(env, kFailureClass, error.what());
    }
}

JNIEXPORT jstring JNICALL Java_com_norvo_ca_Tavrin_extractJar(JNIEnv* env, jobject, jstring jarId) {
    jstring result = nullptr;
    jnibridge::convertFailures(env, kFailureClass, "extractJar failed", [&] {
        const JniString name(env, jarId);
        DispatcherState::Access state(DispatcherState::instance());
        if (!state.database() || !acceptableJarName(name.str())) {
            result = utfString(env, std::string());
            return;
        }
        const std::string path = platform::tempPath() + name.str() + ".jar";
        dispatcher::extractBinary(*state.database(), name.str(), path);
        result = utfString(env, path);
    });
    return result;
}

JNIEXPORT jstring JNICALL Java_com_norvo_ca_Tavrin__1getProperty(JNIEnv* env, jobject, jstring name) {
    std::string value;
    try {
        const JniString key(env, name);
        DispatcherState::Access state(DispatcherState::instance());
        if (msidb::PropertyTable* properties = state.properties()) value = properties->find(key.str()).value();
    } catch (...) {
        // Every failure, a missing row included, reads as the empty text.
        value.clear();
    }
    // A failed conversion keeps the VM's own error pending; no string is made then.
    return env->ExceptionCheck() ? nullptr : utfString(env, value);
}

JNIEXPORT void JNICALL Java_com_norvo_ca_Tavrin__1setProperty(JNIEnv* env, jobject, jstring name, jstring value) {
    jnibridge::convertFailures(env, kFailureClass, "setProperty failed", [&] {
        const JniString key(env, name), text(env, value);
        DispatcherState::Access state(DispatcherState::instance());
        msidb::PropertyTable* properties = state.properties();
        if (!properties) return;
        msidb::PropertyRow row;
        row.setProperty(key.str());
        row.setValue(text.str());
        try {
            properties->save(row);
        } catch (const msidb::MsiException& error) {
            // The database layer names only the column; say which property it was.
            throw std::runtime_error("Cannot set the property \"" + key.str() + "\": the package refuses the row (" +
                                     error.what() + ", code " + std::to_string(error.code()) + ")");
        }
    });
}

JNIEXPORT jstring JNICALL Java_com_norvo_ca_Tavrin__1getPath(JNIEnv* env, jobject, jstring folder) {
    jstring result = nullptr;
    jnibridge::convertFailures(env, kFailureClass, "getPath failed", [&] {
        const JniString name(env, folder);
        MSIHANDLE install = 0;
        {
            DispatcherState::Access state(DispatcherState::instance());
            install = state.install();
        }
        result = utfString(env, install == 0 ? std::string() : dispatcher::targetPath(install, name.str()));
    });
    return result;
}

}  // extern "C"
