// The shared Java string argument, under the builder's name for it.
#pragma once

#include "jni/jni_string.h"

namespace quenlo {
using jnibridge::JniConversionError;
using jnibridge::JniString;
}  // namespace quenlo
