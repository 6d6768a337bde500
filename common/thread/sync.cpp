/*
 * Wraps platform semaphores and events, and a standard recursive mutex, behind classes that turn
 * failed calls into a thrown Error with a fixed message. For a named object, one constructor
 * creates it and refuses a name already in use, while the name-only constructor joins an existing
 * one. Infinite waits return the raw platform result; timed waits return a bool in which an
 * abandoned wait also counts as obtained.
 */
#include "common/thread/sync.h"

#include <system_error>

namespace thread {

namespace pt = platform::threads;

namespace {

// The greatest std::int32_t value, used as the maximum count of every semaphore created here.
constexpr std::int32_t kSemaphoreMaximum = 2147483647;

// An abandoned wait still grants the object, so it counts as success; any other result, such as a
// timeout, gives false.
bool obtained(std::uint32_t result) { return result == pt::kWaitObject0 || result == pt::kWaitAbandoned; }

}  // namespace

Semaphore::Semaphore(std::int32_t initialCount, const char* name) {
    switch (pt::createSemaphore(initialCount, kSemaphoreMaximum, name, m_handle)) {
        case pt::CreateResult::Created:
            return;
        // An existing name is an error here: joining another creator's object needs the name-only
        // constructor.
        case pt::CreateResult::AlreadyExists:
            throw Error("Semaphore already exists.");
        case pt::CreateResult::Failed:
            break;
    }
    throw Error("Can't create semaphore.");
}

Semaphore::Semaphore(const char* name) {
    if (!pt::openSemaphore(name, m_handle)) throw Error("Can't open existing semaphore.");
}

Semaphore::~Semaphore() = default;

// Only kWaitFailed throws; the raw result is returned so a caller can tell an abandoned wait from
// a normal one.
std::uint32_t Semaphore::lock() {
    const std::uint32_t result = pt::waitSemaphore(m_handle, pt::kInfinite);
    if (result == pt::kWaitFailed) throw Error("Lock of the semaphore failed.");
    return result;
}

bool Semaphore::tryLock(std::uint32_t milliseconds) {
    const std::uint32_t result = pt::waitSemaphore(m_handle, milliseconds);
    if (result == pt::kWaitFailed) throw Error("Lock of the semaphore failed.");
    return obtained(result);
}

void Semaphore::unlock(std::int32_t count) {
    if (!pt::releaseSemaphore(m_handle, count)) throw Error("Can't unlock semaphore.");
}

void CritSect::lock() {
    try {
        m_mutex.lock();
    } catch (const std::system_error&) {
        throw Error("Can't lock critical section.");
    }
}

void CritSect::unlock() { m_mutex.unlock(); }

SyncEvent::SyncEvent(bool initialState, bool manualReset, const char* name) {
    switch (pt::createEvent(initialState, manualReset, name, m_handle)) {
        case pt::CreateResult::Created:
            return;
        case pt::CreateResult::AlreadyExists:
            throw Error("Event already exists.");
        case pt::CreateResult::Failed:
            break;
    }
    throw Error("Can't create event.");
}

SyncEvent::SyncEvent(const char* name) {
    if (!pt::openEvent(name, m_handle)) throw Error("Can't open existing event.");
}

SyncEvent::~SyncEvent() = default;

void SyncEvent::set() {
    if (!pt::setEvent(m_handle)) throw Error("Can't set event.");
}

void SyncEvent::reset() {
    if (!pt::resetEvent(m_handle)) throw Error("Can't reset event.");
}

std::uint32_t SyncEvent::wait() {
    const std::uint32_t result = pt::waitEvent(m_handle, pt::kInfinite);
    if (result == pt::kWaitFailed) throw Error("Wait failed.");
    return result;
}

// Unlike wait(), a timeout gives false rather than a result code.
bool SyncEvent::wait(std::uint32_t milliseconds) {
    const std::uint32_t result = pt::waitEvent(m_handle, milliseconds);
    if (result == pt::kWaitFailed) throw Error("Wait failed.");
    return obtained(result);
}

}  // namespace thread
