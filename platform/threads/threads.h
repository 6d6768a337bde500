#pragma once
// Threads, counting semaphores, events and recursive locks as the thread
// classes need them, with the wait results of the Windows wait functions so
// that callers see the same values on every platform.

#include <cstdint>
#include <memory>
#include <string>

namespace platform::threads {

inline constexpr std::uint32_t kWaitObject0 = 0x00000000;
inline constexpr std::uint32_t kWaitAbandoned = 0x00000080;
inline constexpr std::uint32_t kWaitTimeout = 0x00000102;
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

using Entry = void (*)(void* argument);

struct ThreadState;

// A thread that exists from creation but enters `entry` only once resumed.
// The state is shared with the running thread, so the owner may let go of
// its handle while the thread still runs.
class ThreadHandle {
public:
    ThreadHandle() = default;
    ~ThreadHandle();
    ThreadHandle(ThreadHandle&&) noexcept;
    ThreadHandle& operator=(ThreadHandle&&) noexcept;
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;

    // An empty handle when the system refuses a new thread.
    static ThreadHandle createSuspended(Entry entry, void* argument);

    explicit operator bool() const { return static_cast<bool>(m_state); }

    // Lets the thread run. Returns the suspend count before the call (1 for a
    // freshly created thread, 0 afterwards) or -1 on failure.
    int resume();
    // Windows thread priority (-2..2 or 15). False when the system refuses.
    bool setPriority(int priority);
    // Waits for the thread's end: kWaitObject0, kWaitTimeout or kWaitFailed.
    std::uint32_t wait(std::uint32_t milliseconds);

private:
    std::shared_ptr<ThreadState> m_state;
};

void sleepMilliseconds(std::uint32_t milliseconds);

// A counting semaphore; named ones are shared between processes.
class SemaphoreObject;
// An event with manual or automatic reset. Named ones are kernel objects
// shared between processes on Windows; POSIX has none to build on, so there a
// name is shared inside the process only.
class EventObject;

enum class CreateResult { Created, AlreadyExists, Failed };

struct SemaphoreHandle {
    std::shared_ptr<SemaphoreObject> object;
};
struct EventHandle {
    std::shared_ptr<EventObject> object;
};

// `name` null: unnamed. AlreadyExists leaves `out` empty.
CreateResult createSemaphore(std::int32_t initialCount, std::int32_t maximumCount, const char* name,
                             SemaphoreHandle& out);
bool openSemaphore(const char* name, SemaphoreHandle& out);
std::uint32_t waitSemaphore(SemaphoreHandle& handle, std::uint32_t milliseconds);
bool releaseSemaphore(SemaphoreHandle& handle, std::int32_t count);

CreateResult createEvent(bool initialState, bool manualReset, const char* name, EventHandle& out);
bool openEvent(const char* name, EventHandle& out);
bool setEvent(EventHandle& handle);
bool resetEvent(EventHandle& handle);
std::uint32_t waitEvent(EventHandle& handle, std::uint32_t milliseconds);

}  // namespace platform::threads
