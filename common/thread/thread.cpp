/*
 * Wraps a platform thread created suspended whose entry calls the virtual run on the Thread
 * itself, so a subclass overrides run or the object forwards to its target. start resumes it
 * exactly once, setPriority maps indices 0..5 through a table, and waitForEnd turns a failed wait
 * into an Error.
 */
#include "common/thread/thread.h"

namespace thread {

namespace {

// Indexed by setPriority; index 2 maps to 0, matching m_priority's default of 2.
constexpr int kSystemPriorities[] = {-2, -1, 0, 1, 2, 15};

}  // namespace

Thread::Thread(Runnable* target) : m_target(target) {
    m_handle = platform::threads::ThreadHandle::createSuspended(&Thread::entry, this);
    if (!m_handle) throw Error("Can't create thread.");
}

Thread::~Thread() = default;

void Thread::entry(void* self) {
    try {
        static_cast<Thread*>(self)->run();
    } catch (...) {
        // An escaping error ends the thread quietly, as its contract says;
        // the object may already be gone, so nothing more is touched here.
    }
}

void Thread::run() {
    if (m_target) m_target->run();
}

int Thread::start() {
    if (m_started) throw Error("Thread can be started only once.");
    // Set before resuming, so a second start throws even when this resume fails.
    m_started = true;
    const int previous = m_handle.resume();
    if (previous < 0) throw Error("Thread can not be started.");
    return previous;
}

void Thread::setPriority(int index) {
    if (index < 0 || index > 5) throw Error("Illegal priority value.");
    if (!m_handle.setPriority(kSystemPriorities[index])) throw Error("Can't set priority.");
    // Stored only after the system has accepted the new priority.
    m_priority = index;
}

std::uint32_t Thread::waitForEnd() {
    const std::uint32_t result = m_handle.wait(platform::threads::kInfinite);
    if (result == platform::threads::kWaitFailed) throw Error("Waiting for thread termination failed.");
    return result;
}

std::uint32_t Thread::wait(std::uint32_t milliseconds) { return m_handle.wait(milliseconds); }

bool sleep(std::uint32_t milliseconds) {
    platform::threads::sleepMilliseconds(milliseconds);
    return true;
}

}  // namespace thread
