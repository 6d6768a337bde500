#include "platform/threads/threads.h"

#include <process.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/text/utf16.h"
#include "platform/win32/kernel_handle.h"

namespace platform::threads {

using win32::KernelHandle;

namespace {

// Semaphore and event handles are inheritable, as the thread classes promise.
SECURITY_ATTRIBUTES inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

// The object name in UTF-16; false for text that is no UTF-8, which no
// object can be named after.
bool wideName(const char* name, std::wstring& out) {
    if (!name) return true;
    try {
        out = text::toWide(name);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

}  // namespace

// Shared by the owner and the running thread: the thread must still find its
// entry when the owner has let go, and a thread that was never resumed must
// be told to end without running.
struct ThreadState {
    Entry entry = nullptr;
    void* argument = nullptr;
    KernelHandle handle;
    std::atomic<bool> cancelled{false};
    bool resumed = false;  // touched by the owner only
};

namespace {

// The thread's own reference to its state, handed over at creation.
using Passed = std::shared_ptr<ThreadState>;

unsigned __stdcall threadMain(void* raw) {
    const std::shared_ptr<ThreadState> state = std::move(*std::unique_ptr<Passed>(static_cast<Passed*>(raw)));
    if (!state->cancelled.load()) state->entry(state->argument);
    // Returning ends the thread through the runtime with exit code 0.
    return 0;
}

}  // namespace

ThreadHandle::~ThreadHandle() {
    if (!m_state || m_state->resumed) return;
    // A thread that was never started ends without running its entry instead
    // of staying suspended until the process ends.
    m_state->cancelled.store(true);
    m_state->resumed = true;
    // Should resuming fail, the thread stays suspended: only its stack and the state are lost.
    static_cast<void>(ResumeThread(m_state->handle.get()));
}

ThreadHandle::ThreadHandle(ThreadHandle&&) noexcept = default;

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        ThreadHandle dropped(std::move(*this));
        m_state = std::move(other.m_state);
    }
    return *this;
}

ThreadHandle ThreadHandle::createSuspended(Entry entry, void* argument) {
    ThreadHandle result;
    auto state = std::make_shared<ThreadState>();
    state->entry = entry;
    state->argument = argument;
    auto passed = std::make_unique<Passed>(state);
    // The runtime's own start function, so that its per-thread data is set up.
    const std::uintptr_t created = _beginthreadex(nullptr, 0, threadMain, passed.get(), CREATE_SUSPENDED, nullptr);
    if (created == 0) return result;
    static_cast<void>(passed.release());  // threadMain owns it now
    state->handle = KernelHandle(reinterpret_cast<HANDLE>(created));
    result.m_state = std::move(state);
    return result;
}

int ThreadHandle::resume() {
    if (!m_state) return -1;
    const DWORD previous = ResumeThread(m_state->handle.get());
    if (previous == static_cast<DWORD>(-1)) return -1;
    m_state->resumed = true;
    return static_cast<int>(previous);
}

bool ThreadHandle::setPriority(int priority) {
    return m_state && SetThreadPriority(m_state->handle.get(), priority) != FALSE;
}

std::uint32_t ThreadHandle::wait(std::uint32_t milliseconds) {
    if (!m_state) return kWaitFailed;
    return WaitForSingleObject(m_state->handle.get(), milliseconds);
}

void sleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

// Named semaphores and events are kernel objects: other processes open them by
// name, and a name is free again once its last handle anywhere is closed.
class SemaphoreObject {
public:
    explicit SemaphoreObject(KernelHandle handle) : m_handle(std::move(handle)) {}
    HANDLE get() const { return m_handle.get(); }

private:
    KernelHandle m_handle;
};

class EventObject {
public:
    explicit EventObject(KernelHandle handle) : m_handle(std::move(handle)) {}
    HANDLE get() const { return m_handle.get(); }

private:
    KernelHandle m_handle;
};

CreateResult createSemaphore(std::int32_t initialCount, std::int32_t maximumCount, const char* name,
                             SemaphoreHandle& out) {
    std::wstring wide;
    if (!wideName(name, wide)) return CreateResult::Failed;
    SECURITY_ATTRIBUTES attributes = inheritable();
    KernelHandle handle(CreateSemaphoreW(&attributes, initialCount, maximumCount, name ? wide.c_str() : nullptr));
    if (!handle) return CreateResult::Failed;
    // Read before anything else can change the thread's last error; the
    // handle to the other's object is closed on the way out.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return CreateResult::AlreadyExists;
    out.object = std::make_shared<SemaphoreObject>(std::move(handle));
    return CreateResult::Created;
}

bool openSemaphore(const char* name, SemaphoreHandle& out) {
    std::wstring wide;
    if (!name || !wideName(name, wide)) return false;
    KernelHandle handle(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, TRUE, wide.c_str()));
    if (!handle) return false;
    out.object = std::make_shared<SemaphoreObject>(std::move(handle));
    return true;
}

std::uint32_t waitSemaphore(SemaphoreHandle& handle, std::uint32_t milliseconds) {
    if (!handle.object) return kWaitFailed;
    return WaitForSingleObject(handle.object->get(), milliseconds);
}

bool releaseSemaphore(SemaphoreHandle& handle, std::int32_t count) {
    // Windows wants a count above zero; not every implementation of it checks.
    if (!handle.object || count <= 0) return false;
    return ReleaseSemaphore(handle.object->get(), count, nullptr) != FALSE;
}

CreateResult createEvent(bool initialState, bool manualReset, const char* name, EventHandle& out) {
    std::wstring wide;
    if (!wideName(name, wide)) return CreateResult::Failed;
    SECURITY_ATTRIBUTES attributes = inheritable();
    KernelHandle handle(CreateEventW(&attributes, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE,
                                     name ? wide.c_str() : nullptr));
    if (!handle) return CreateResult::Failed;
    if (GetLastError() == ERROR_ALREADY_EXISTS) return CreateResult::AlreadyExists;
    out.object = std::make_shared<EventObject>(std::move(handle));
    return CreateResult::Created;
}

bool openEvent(const char* name, EventHandle& out) {
    std::wstring wide;
    if (!name || !wideName(name, wide)) return false;
    KernelHandle handle(OpenEventW(EVENT_ALL_ACCESS, FALSE, wide.c_str()));
    if (!handle) return false;
    out.object = std::make_shared<EventObject>(std::move(handle));
    return true;
}

bool setEvent(EventHandle& handle) { return handle.object && SetEvent(handle.object->get()) != FALSE; }

bool resetEvent(EventHandle& handle) { return handle.object && ResetEvent(handle.object->get()) != FALSE; }

std::uint32_t waitEvent(EventHandle& handle, std::uint32_t milliseconds) {
    if (!handle.object) return kWaitFailed;
    return WaitForSingleObject(handle.object->get(), milliseconds);
}

}  // namespace platform::threads
