// The builder's process-wide state: the imitation level and the one build
// context. The builder is single-threaded by design: every native holds the
// lock of serializeNatives() while it runs, so a second Java thread waits.
#pragma once

#include "builder/build_context.h"

#include <cstdint>
#include <mutex>

namespace quenlo {

// 0 works fully without a log; other values below 8 work fully with a log;
// 8 keeps init from opening anything; 9 makes the gated natives only convert
// their arguments; 10 and above make them return at once.
// Held by every native for its whole run; everything below assumes it.
[[nodiscard]] std::unique_lock<std::mutex> serializeNatives();

// The installer's detail about the failure just raised goes to the build log;
// a detail left from before the native started is dropped first.
void logFailureDetail() noexcept;
void discardFailureDetail() noexcept;

std::int32_t imitLevel();

// Sets the level and forgets the context, abandoning a package it still had
// open, so that the next init starts a fresh context at the new level.
void setImitLevel(std::int32_t level);

// Gate of the natives that describe the package: at level 10 and above they
// return without looking at their arguments; at 9 they convert the arguments
// and stop.
inline bool gateConverts() { return imitLevel() < 10; }
inline bool gateWorks() { return imitLevel() < 9; }

// Gate of flush and terminate: they act only below level 9 and with a context.
bool gateAllowsFinish();

// The context, or nullptr before the first init that created one.
BuildContext* currentContext();

// The context, created at the current imitation level if there is none yet.
BuildContext& contextForInit();

// The open package of the context; raises "<operation>: no package is open"
// when there is no context or it has no package open.
msidb::Database& openPackage(const char* operation);

}  // namespace quenlo
