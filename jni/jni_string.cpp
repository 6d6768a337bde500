/*
 * Holds a Java string's modified UTF-8 bytes from construction to destruction, then releases them
 * to the VM.
 */
#include "jni/jni_string.h"

namespace jnibridge {

JniString::JniString(JNIEnv* env, jstring string) : m_env(env), m_string(string) {
    // m_text stays null, so the destructor releases nothing.
    if (string == nullptr) return;
    m_text = env->GetStringUTFChars(string, nullptr);
    if (m_text == nullptr) throw JniConversionError();
}

JniString::~JniString() {
    if (m_text != nullptr) m_env->ReleaseStringUTFChars(m_string, m_text);
}

}  // namespace jnibridge
