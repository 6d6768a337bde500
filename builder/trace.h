// Trace lines of the natives, on standard output. Each line is flushed at
// once so that it keeps its place among the Java side's own output.
#pragma once

namespace quenlo {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void trace(const char* format, ...) noexcept;

// How an absent text appears in a trace line.
inline const char* traced(const char* text) noexcept { return text != nullptr ? text : "(null)"; }

}  // namespace quenlo
