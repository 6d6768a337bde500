/*
 * Builds Windows-style threads, semaphores and events on pthreads, POSIX semaphores and condition
 * variables. A thread starts at once but blocks on its shared ThreadState until resume sets the
 * resumed flag. If its handle goes first, the thread ends without calling the entry. Unnamed
 * semaphores and all events are a mutex, a condition variable and a counter or flag. Named
 * semaphores are POSIX named semaphores, and named events live in a process-wide map of weak
 * references. Every wait goes through waitUntil or a timed semaphore call and returns the kWait
 * values.
 */
#include "platform/threads/threads.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::threads {

namespace {

using Clock = std::chrono::steady_clock;

// Waits on `cv` until `done()` holds or the time is up; kInfinite waits for ever.
template <typename Predicate>
bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint32_t milliseconds,
               Predicate done) {
    // kInfinite is handled apart from the rest, so it never becomes a finite wait of about 49
    // days.
    if (milliseconds == kInfinite) {
        cv.wait(lock, done);
        return true;
    }
    // wait_for with a predicate returns the predicate's value at the end, so a false result means
    // the time ran out.
    return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
}

// Maps the priority to a nice value, where lower means more CPU: -2..2 go to 10..-10 and 15 goes
// to -20. Any other value gets 0. A negative nice may need privilege, and without it setpriority
// fails.
int niceForPriority(int priority) {
    switch (priority) {
        case -2:
            return 10;
        case -1:
            return 5;
        case 0:
            return 0;
        case 1:
            return -5;
        case 2:
            return -10;
        case 15:
            return -20;
        default:
            return 0;
    }
}

}  // namespace

// All fields are guarded by lock, and changed is notified when tid is set, when the thread is
// resumed and when it finishes.
struct ThreadState {
    Entry entry = nullptr;
    void* argument = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    // Kernel thread id, used by setPriority. It stays 0 until threadMain publishes it.
    pid_t tid = 0;
    bool resumed = false;
    bool cancelled = false;  // the handle went away before the thread was ever resumed
    bool finished = false;
};

namespace {

// The thread's own reference to its state, handed over at creation.
using Passed = std::shared_ptr<ThreadState>;

void* threadMain(void* raw) {
    // The thread holds its own reference: the owner may drop the handle at any time.
    const std::shared_ptr<ThreadState> state = std::move(*std::unique_ptr<Passed>(static_cast<Passed*>(raw)));
    {
        std::unique_lock lock(state->lock);
        // createSuspended waits for this value, so a handle is never returned before the id is
        // known.
        state->tid = static_cast<pid_t>(syscall(SYS_gettid));
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->resumed; });
    }
    // cancelled is set only together with resumed, so a thread released by its destructor skips
    // the entry.
    if (!state->cancelled) state->entry(state->argument);
    {
        std::lock_guard lock(state->lock);
        state->finished = true;
    }
    // Waiters in wait() see finished when they wake. Notifying after the unlock lets them take the
    // lock at once.
    state->changed.notify_all();
    return nullptr;
}

}  // namespace

ThreadHandle::~ThreadHandle() {
    if (!m_state) return;
    // A thread that was never started ends without running its entry instead
    // of sleeping until the process ends.
    std::lock_guard lock(m_state->lock);
    // A thread already resumed is left running. It is detached and keeps the state alive through
    // its own reference.
    if (!m_state->resumed) {
        m_state->cancelled = true;
        m_state->resumed = true;
        m_state->changed.notify_all();
    }
}
ThreadHandle::ThreadHandle(ThreadHandle&&) noexcept = default;
ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        // Moving the old state into a local handle runs the destructor's cancel step for the
        // previous thread before the new state is taken.
        ThreadHandle dropped(std::move(*this));
        m_state = std::move(other.m_state);
    }
    return *this;
}

ThreadHandle ThreadHandle::createSuspended(Entry entry, void* argument) {
    ThreadHandle handle;
    auto state = std::make_shared<ThreadState>();
    state->entry = entry;
    state->argument = argument;

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return handle;
    // Detached, so no one has to join the thread and its resources go when it ends.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto passed = std::make_unique<Passed>(state);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attributes, threadMain, passed.get());
    pthread_attr_destroy(&attributes);
    // On failure the unique_ptr still owns the box and frees it, and the empty handle is returned.
    if (rc != 0) return handle;
    static_cast<void>(passed.release());  // threadMain owns it now
    // The thread's id is known before anyone can ask for a priority change.
    std::unique_lock lock(state->lock);
    // Blocks until threadMain has stored its tid.
    state->changed.wait(lock, [&] { return state->tid != 0; });
    lock.unlock();
    handle.m_state = std::move(state);
    return handle;
}

int ThreadHandle::resume() {
    if (!m_state) return -1;
    std::lock_guard lock(m_state->lock);
    // Returns 1 on the first call and 0 on every later one, as a Windows suspend count would.
    const int previous = m_state->resumed ? 0 : 1;
    m_state->resumed = true;
    m_state->changed.notify_all();
    return previous;
}

bool ThreadHandle::setPriority(int priority) {
    if (!m_state) return false;
    std::lock_guard lock(m_state->lock);
    // For a finished thread the tid may no longer be valid, so no system call is made.
    if (m_state->finished) return true;  // Windows accepts it for a thread that has ended too
    return setpriority(PRIO_PROCESS, static_cast<id_t>(m_state->tid), niceForPriority(priority)) == 0;
}

std::uint32_t ThreadHandle::wait(std::uint32_t milliseconds) {
    if (!m_state) return kWaitFailed;
    std::unique_lock lock(m_state->lock);
    // Only an empty handle gives kWaitFailed. A zero timeout just polls finished.
    return waitUntil(m_state->changed, lock, milliseconds, [&] { return m_state->finished; }) ? kWaitObject0
                                                                                              : kWaitTimeout;
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    // For example, 1500 ms becomes 1 s and 500000000 ns.
    timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep stores what is left in rest, so an interrupted sleep goes on for the remainder
    // only.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

// Unnamed semaphores live in the process; named ones are POSIX named
// semaphores, so other processes open them by the same name. The creator
// removes the name when its last handle goes, as Windows forgets a name with
// its last handle; processes that opened it keep a working semaphore.
class SemaphoreObject {
public:
    // Upper bound checked by releaseSemaphore.
    std::int32_t maximum = 0;
    // unnamed
    std::mutex lock;
    std::condition_variable changed;
    // Kept in 64 bits, so count plus a release count cannot overflow before the check against
    // maximum.
    std::int64_t count = 0;
    // named
    sem_t* named = SEM_FAILED;
    // Set only by the creator, so only the creator's last handle removes the name. Handles that
    // only opened the semaphore leave it empty.
    std::string unlinkName;

    ~SemaphoreObject() {
        if (named != SEM_FAILED) sem_close(named);
        if (!unlinkName.empty()) sem_unlink(unlinkName.c_str());
    }
};

namespace {

// POSIX wants one leading '/' and no other; Windows names may hold both slashes.
std::string posixName(const char* name) {
    std::string result = "/";
    // For example, "a\b/c" becomes "/a_b_c".
    for (const char* p = name; *p; ++p) result += (*p == '/' || *p == '\\') ? '_' : *p;
    return result;
}

}  // namespace

CreateResult createSemaphore(std::int32_t initialCount, std::int32_t maximumCount, const char* name,
                             SemaphoreHandle& out) {
    if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) return CreateResult::Failed;
    auto object = std::make_shared<SemaphoreObject>();
    object->maximum = maximumCount;
    if (name) {
        const std::string posix = posixName(name);
        // O_EXCL makes an existing name fail with EEXIST, reported as AlreadyExists with out left
        // untouched. Mode 0600 limits opening to this user.
        object->named = sem_open(posix.c_str(), O_CREAT | O_EXCL, 0600, static_cast<unsigned>(initialCount));
        if (object->named == SEM_FAILED) return errno == EEXIST ? CreateResult::AlreadyExists : CreateResult::Failed;
        object->unlinkName = posix;
    } else {
        object->count = initialCount;
    }
    out.object = std::move(object);
    return CreateResult::Created;
}

bool openSemaphore(const char* name, SemaphoreHandle& out) {
    if (!name) return false;
    auto object = std::make_shared<SemaphoreObject>();
    // The creator's maximum cannot be read back, so only the int32 limit bounds releases through
    // this handle.
    object->maximum = 2147483647;
    // Without O_CREAT this only opens a semaphore that already exists.
    object->named = sem_open(posixName(name).c_str(), 0);
    if (object->named == SEM_FAILED) return false;
    out.object = std::move(object);
    return true;
}

std::uint32_t waitSemaphore(SemaphoreHandle& handle, std::uint32_t milliseconds) {
    SemaphoreObject* object = handle.object.get();
    if (!object) return kWaitFailed;
    if (object->named != SEM_FAILED) {
        int rc;
        if (milliseconds == kInfinite) {
            while ((rc = sem_wait(object->named)) != 0 && errno == EINTR) {
            }
        } else {
            // The deadline is now plus the timeout on the monotonic clock. For example, at 0.8 s
            // into a second plus 2500 ms, tv_sec gains 2, tv_nsec reaches 1.3e9 and carries,
            // giving 3 s and 0.3e9 ns.
            timespec deadline;
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += milliseconds / 1000;
            deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1000000000L;
            }
            while ((rc = sem_clockwait(object->named, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
            }
        }
        if (rc == 0) return kWaitObject0;
        // sem_clockwait reports a passed deadline as ETIMEDOUT. Any other errno is a failure.
        return errno == ETIMEDOUT ? kWaitTimeout : kWaitFailed;
    }
    std::unique_lock lock(object->lock);
    // The count is taken under the same lock that the wait released, so two waiters cannot both
    // take the last unit.
    if (!waitUntil(object->changed, lock, milliseconds, [&] { return object->count > 0; })) return kWaitTimeout;
    --object->count;
    return kWaitObject0;
}

bool releaseSemaphore(SemaphoreHandle& handle, std::int32_t count) {
    SemaphoreObject* object = handle.object.get();
    if (!object || count <= 0) return false;
    if (object->named != SEM_FAILED) {
        int value = 0;
        // The current value plus count must stay within maximum. sem_post adds one at a time, so
        // the loop posts count times.
        if (sem_getvalue(object->named, &value) != 0) return false;
        if (static_cast<std::int64_t>(value) + count > object->maximum) return false;
        for (std::int32_t i = 0; i < count; ++i) {
            if (sem_post(object->named) != 0) return false;
        }
        return true;
    }
    {
        std::lock_guard lock(object->lock);
        // An over-large release is refused whole and leaves count unchanged.
        if (object->count + count > object->maximum) return false;
        object->count += count;
    }
    // notify_all, because a release of several units can satisfy several waiters.
    object->changed.notify_all();
    return true;
}

// Events are in-process objects; a name is shared by the threads of this
// process only, since POSIX has no named event to build on.
class EventObject {
public:
    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock. For an automatic-reset event it is cleared by the waiter that takes it.
    bool signalled = false;
    bool manualReset = false;
};

namespace {

// Weak references let a name be used again once every handle to its event is gone.
struct NamedEvents {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<EventObject>> byName;
};

NamedEvents& namedEvents() {
    static NamedEvents events;
    return events;
}

}  // namespace

CreateResult createEvent(bool initialState, bool manualReset, const char* name, EventHandle& out) {
    auto object = std::make_shared<EventObject>();
    object->signalled = initialState;
    object->manualReset = manualReset;
    if (name) {
        NamedEvents& events = namedEvents();
        std::lock_guard lock(events.lock);
        // operator[] inserts an empty, expired slot for a new name, so a new name and a name whose
        // event has died are treated alike.
        std::weak_ptr<EventObject>& slot = events.byName[name];
        if (!slot.expired()) return CreateResult::AlreadyExists;
        slot = object;
    }
    out.object = std::move(object);
    return CreateResult::Created;
}

bool openEvent(const char* name, EventHandle& out) {
    if (!name) return false;
    NamedEvents& events = namedEvents();
    std::lock_guard lock(events.lock);
    const auto found = events.byName.find(name);
    if (found == events.byName.end()) return false;
    out.object = found->second.lock();
    // A stale entry is erased here, and out is left empty.
    if (!out.object) events.byName.erase(found);
    return static_cast<bool>(out.object);
}

bool setEvent(EventHandle& handle) {
    EventObject* object = handle.object.get();
    if (!object) return false;
    {
        std::lock_guard lock(object->lock);
        object->signalled = true;
    }
    // All waiters are woken. For an automatic-reset event the first to get the lock clears the
    // flag, and the rest see it false and wait on.
    object->changed.notify_all();
    return true;
}

bool resetEvent(EventHandle& handle) {
    EventObject* object = handle.object.get();
    if (!object) return false;
    std::lock_guard lock(object->lock);
    // No notify is needed, since no wait is for the unsignalled state.
    object->signalled = false;
    return true;
}

std::uint32_t waitEvent(EventHandle& handle, std::uint32_t milliseconds) {
    EventObject* object = handle.object.get();
    if (!object) return kWaitFailed;
    std::unique_lock lock(object->lock);
    if (!waitUntil(object->changed, lock, milliseconds, [&] { return object->signalled; })) return kWaitTimeout;
    // An automatic-reset event lets exactly one waiter through per setEvent.
    if (!object->manualReset) object->signalled = false;
    return kWaitObject0;
}

}  // namespace platform::threads
