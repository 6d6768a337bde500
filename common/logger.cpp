/*
 * Formats variadic log calls into a stack buffer and hands each finished line to the virtual log.
 */
#include "common/logger.h"

#include "common/format.h"

namespace logging {

void Logger::logf(const char* format, ...) noexcept {
    std::va_list args;
    va_start(args, format);
    vlogf(format, args);
    va_end(args);
}

void Logger::vlogf(const char* format, std::va_list args) noexcept {
    char line[kLineBufferSize];
    // vformatText cuts longer output and always terminates the buffer.
    vformatText(line, sizeof line, format, args);
    log(line);
}

}  // namespace logging
