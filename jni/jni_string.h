// A Java string argument as the VM's modified UTF-8 bytes, for as long as the
// native runs. The natives hand these bytes on unchanged as text.
#pragma once

#include <jni.h>

#include <stdexcept>
#include <string>

namespace jnibridge {

// The VM could not deliver a string's bytes; it has an error of its own pending.
class JniConversionError : public std::runtime_error {
public:
    JniConversionError() : std::runtime_error("Cannot read a Java string argument") {}
};

class JniString {
public:
    // Converts at once; a null reference holds no text. Raises
    // JniConversionError when the VM cannot convert.
    JniString(JNIEnv* env, jstring string);
    ~JniString();

    JniString(const JniString&) = delete;
    JniString& operator=(const JniString&) = delete;

    // The converted bytes, or nullptr for a null reference.
    const char* get() const { return m_text; }
    bool isNull() const { return m_text == nullptr; }
    // A null reference or the empty string.
    bool absent() const { return m_text == nullptr || *m_text == '\0'; }
    // The text, empty when absent.
    std::string str() const { return m_text ? std::string(m_text) : std::string(); }

private:
    JNIEnv* m_env;
    jstring m_string;
    const char* m_text = nullptr;
};

}  // namespace jnibridge
