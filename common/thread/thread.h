#pragma once

#include <cstdint>

#include "common/thread/errors.h"
#include "platform/threads/threads.h"

namespace thread {

// A runnable object: anything a Thread may be given to run.
class Runnable {
public:
    virtual ~Runnable() = default;
    virtual void run() = 0;
};

// A system thread created suspended; start() lets it run, once. run() runs
// the target, or is overridden. The object must outlive run(): owners wait
// for the thread before destroying it.
class Thread : public Runnable {
public:
    struct Error : GenericError {
        explicit Error(const char* text) : GenericError{"class Thread", text} {}
    };

    explicit Thread(Runnable* target = nullptr);
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void run() override;

    // Returns the suspend count before resuming.
    int start();
    // Index 0..5: lowest, below normal, normal, above normal, highest, time critical.
    void setPriority(int index);
    int priority() const { return m_priority; }
    std::uint32_t waitForEnd();
    // The system's wait result, never throws.
    std::uint32_t wait(std::uint32_t milliseconds);

private:
    static void entry(void* self);

    Runnable* m_target;
    bool m_started = false;
    int m_priority = 2;
    platform::threads::ThreadHandle m_handle;
};

bool sleep(std::uint32_t milliseconds);

}  // namespace thread
