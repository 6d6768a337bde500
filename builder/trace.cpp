#include "builder/trace.h"

#include <cstdarg>
#include <cstdio>

namespace quenlo {

void trace(const char* format, ...) noexcept {
    std::va_list args;
    va_start(args, format);
    // A trace that cannot be written is lost; the build goes on regardless.
    static_cast<void>(std::vprintf(format, args));
    va_end(args);
    static_cast<void>(std::fflush(stdout));
}

}  // namespace quenlo
