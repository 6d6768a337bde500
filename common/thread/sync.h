#pragma once

#include <cstdint>
#include <mutex>

#include "common/thread/errors.h"
#include "platform/threads/threads.h"

namespace thread {

// A counting semaphore with the largest maximum count; named ones are shared
// with other processes.
class Semaphore {
public:
    struct Error : GenericError {
        explicit Error(const char* text) : GenericError{"class Semaphore", text} {}
    };

    Semaphore(std::int32_t initialCount, const char* name);
    // Opens an existing named semaphore.
    explicit Semaphore(const char* name);
    virtual ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    std::uint32_t lock();
    bool tryLock(std::uint32_t milliseconds);
    void unlock(std::int32_t count = 1);

private:
    platform::threads::SemaphoreHandle m_handle;
};

// A recursive lock, as a Windows critical section is.
class CritSect {
public:
    struct Error : GenericError {
        explicit Error(const char* text) : GenericError{"class CritSect", text} {}
    };

    CritSect() = default;
    CritSect(const CritSect&) = delete;
    CritSect& operator=(const CritSect&) = delete;

    void lock();
    void unlock();

private:
    std::recursive_mutex m_mutex;
};

class CritSectLock {
public:
    explicit CritSectLock(CritSect& section) : m_section(section) { m_section.lock(); }
    ~CritSectLock() { m_section.unlock(); }
    CritSectLock(const CritSectLock&) = delete;
    CritSectLock& operator=(const CritSectLock&) = delete;

private:
    CritSect& m_section;
};

// An event with manual or automatic reset. A name is shared between
// processes on Windows, by the threads of this process elsewhere.
class SyncEvent {
public:
    struct Error : GenericError {
        explicit Error(const char* text) : GenericError{"class SyncEvent", text} {}
    };

    SyncEvent(bool initialState, bool manualReset, const char* name = nullptr);
    // Opens an existing named event.
    explicit SyncEvent(const char* name);
    virtual ~SyncEvent();
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    void set();
    void reset();
    std::uint32_t wait();
    bool wait(std::uint32_t milliseconds);

private:
    platform::threads::EventHandle m_handle;
};

}  // namespace thread
