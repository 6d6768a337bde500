/*
 * Exercises the thread wrappers (Thread with its Runnable target, SyncEvent, Semaphore and
 * CritSect), including the class name and message of each error they throw. Named objects get
 * names unique to this run from uniqueName. Cross-process cases start the NAMED_OBJECT_HELPER
 * program, which opens the object by name and signals it. The tests rely on a Thread being created
 * suspended and running only after start, and on waits returning the platform codes kWaitObject0
 * or kWaitTimeout.
 */
#include "common/thread/sync.h"
#include "common/thread/thread.h"
#include "platform/process/process.h"

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace pt = platform::threads;
using platform::process::Process;

// Names of system-wide objects: unique per run, so that parallel test runs never meet.
std::string uniqueName(const char* stem) {
    // Seeded once per process, so two test processes running at once differ, and the counter keeps
    // names distinct within one run: e.g. quenlo-test-event-<run>-1, then -2.
    static const unsigned run = std::random_device{}();
    static std::atomic<int> counter{0};
    return std::string("quenlo-test-") + stem + "-" + std::to_string(run) + "-" + std::to_string(++counter);
}

// Runs the helper program, which opens the named object `kind` and signals it
// `count` times, and waits for it to end.
void signalFromAnotherProcess(const char* kind, const std::string& name, int count) {
    int error = 0;
    // The arguments follow the helper's usage line: kind, name, count. error is filled by start
    // and is only printed when the helper cannot be started.
    const Process helper = Process::start({NAMED_OBJECT_HELPER, kind, name, std::to_string(count)}, "", error);
    ASSERT_TRUE(helper) << "cannot start " << NAMED_OBJECT_HELPER << ": " << error;
    // A failed ASSERT inside a void helper returns only from this helper, so the calling test goes
    // on and fails at its own checks.
    ASSERT_EQ(helper.wait(30000), pt::kWaitObject0);
}

// Passes only if call throws Error and both className and message match exactly as C strings. An
// exception of another type is not caught here and fails the test through gtest.
template <typename Error, typename Call>
void expectError(Call call, const char* className, const char* message) {
    try {
        call();
        ADD_FAILURE() << "no error thrown, expected: " << message;
    } catch (const Error& error) {
        EXPECT_STREQ(error.className, className);
        EXPECT_STREQ(error.message, message);
    }
}

// Runnable target that only counts its runs. The counter is atomic because run executes on the
// worker thread while the test reads it.
class Counter : public thread::Runnable {
public:
    void run() override { ++m_runs; }
    std::atomic<int> m_runs{0};
};

// Thread that supplies its own run and blocks inside it until the test sets m_release, so a test
// can keep it running. m_entered tells the test that run has begun.
class Gated : public thread::Thread {
public:
    void run() override {
        m_entered = true;
        m_release.wait();
    }
    std::atomic<bool> m_entered{false};
    // Starts unset. As the SyncEvent tests show, the first argument is the initial state and a
    // true second argument keeps the event set once set.
    thread::SyncEvent m_release{false, true};
};

// 50 ms after construction the target has still not run and a zero wait times out, which shows the
// thread stays suspended until start.
TEST(ThreadTest, RunsOnlyAfterStartAndOnlyOnce) {
    Counter target;
    thread::Thread worker(&target);
    thread::sleep(50);
    EXPECT_EQ(target.m_runs, 0) << "a created thread must stay suspended";
    EXPECT_EQ(worker.wait(0), pt::kWaitTimeout);

    // start returns 1 the first time. Any later start throws Thread::Error, even after the thread
    // has ended.
    EXPECT_EQ(worker.start(), 1);
    expectError<thread::Thread::Error>([&] { worker.start(); }, "class Thread", "Thread can be started only once.");
    EXPECT_EQ(worker.waitForEnd(), pt::kWaitObject0);
    EXPECT_EQ(target.m_runs, 1);
    // A thread that has ended reports signalled to every later wait.
    EXPECT_EQ(worker.wait(0), pt::kWaitObject0);
    EXPECT_EQ(worker.waitForEnd(), pt::kWaitObject0);
}

// The refused second start must not disturb the first run: 20 ms later the thread is still blocked
// in run, and it ends only once m_release is set.
TEST(ThreadTest, SecondStartLeavesRunningThreadAlone) {
    Gated worker;
    worker.start();
    while (!worker.m_entered) thread::sleep(1);
    expectError<thread::Thread::Error>([&] { worker.start(); }, "class Thread", "Thread can be started only once.");
    EXPECT_EQ(worker.wait(20), pt::kWaitTimeout);
    worker.m_release.set();
    EXPECT_EQ(worker.waitForEnd(), pt::kWaitObject0);
}

// A Thread with no target and no override still runs and ends after start.
TEST(ThreadTest, DefaultRunWithoutTargetEnds) {
    thread::Thread idle;
    idle.start();
    EXPECT_EQ(idle.waitForEnd(), pt::kWaitObject0);
}

// One thread throws a library Error and the other a plain int. Neither may take down the process;
// each thread simply ends and reports signalled.
TEST(ThreadTest, ErrorEscapingRunEndsOnlyTheThread) {
    struct Throwing : thread::Thread {
        void run() override { throw thread::SyncEvent::Error("Wait failed."); }
    };
    struct ThrowingOther : thread::Thread {
        void run() override { throw 42; }
    };
    Throwing first;
    ThrowingOther second;
    first.start();
    second.start();
    EXPECT_EQ(first.waitForEnd(), pt::kWaitObject0);
    EXPECT_EQ(second.waitForEnd(), pt::kWaitObject0);
}

TEST(ThreadTest, PriorityIndexRange) {
    Gated worker;
    EXPECT_EQ(worker.priority(), 2);
    // Priority is an index into a table of levels, 0 to 5, with default 2. 15 is refused like 6
    // and -1 because it is out of index range. A refused value leaves the index unchanged.
    for (int bad : {6, -1, 15}) {
        expectError<thread::Thread::Error>([&] { worker.setPriority(bad); }, "class Thread", "Illegal priority value.");
        EXPECT_EQ(worker.priority(), 2) << bad;
    }
    // Lowering is allowed to every user.
    worker.setPriority(0);
    EXPECT_EQ(worker.priority(), 0);
    worker.setPriority(1);
    EXPECT_EQ(worker.priority(), 1);
    // Levels above the default are checked only on Windows and only once the thread is running.
    worker.start();
#ifdef _WIN32
    // Windows takes every level of the table from any user, time critical (15) included.
    for (int index = 0; index <= 5; ++index) {
        worker.setPriority(index);
        EXPECT_EQ(worker.priority(), index);
    }
#endif
    // Releasing the gate lets run return, so waitForEnd does not block.
    worker.m_release.set();
    worker.waitForEnd();
}

// Destroying a thread that was never started must not run its target: 20 ms later the count is
// still 0.
TEST(ThreadTest, NeverStartedThreadCanBeDestroyed) {
    Counter target;
    { thread::Thread unused(&target); }
    thread::sleep(20);
    EXPECT_EQ(target.m_runs, 0);
}

TEST(SyncEventTest, TimedWaitAndResetModes) {
    thread::SyncEvent automatic(false, false);
    EXPECT_FALSE(automatic.wait(0u));
    automatic.set();
    EXPECT_TRUE(automatic.wait(0u));
    EXPECT_FALSE(automatic.wait(0u)) << "automatic reset releases one wait";

    // (true, true) starts set and keeps its state, so both a zero wait and an infinite wait
    // succeed. After reset, a 10 ms wait returns false.
    thread::SyncEvent manual(true, true);
    EXPECT_TRUE(manual.wait(0u));
    EXPECT_EQ(manual.wait(), pt::kWaitObject0);
    manual.reset();
    EXPECT_FALSE(manual.wait(10u));
}

// The worker blocks in event->wait(), so the 30 ms wait times out. set releases it, and seen must
// then be exactly 1.
TEST(SyncEventTest, ReleasesWaiterOnAnotherThread) {
    thread::SyncEvent ready(false, false);
    std::atomic<int> seen{0};
    struct Waiter : thread::Runnable {
        thread::SyncEvent* event;
        std::atomic<int>* seen;
        void run() override {
            event->wait();
            ++*seen;
        }
    } waiter;
    waiter.event = &ready;
    waiter.seen = &seen;
    thread::Thread worker(&waiter);
    worker.start();
    EXPECT_EQ(worker.wait(30), pt::kWaitTimeout);
    ready.set();
    EXPECT_EQ(worker.waitForEnd(), pt::kWaitObject0);
    EXPECT_EQ(seen, 1);
}

TEST(SyncEventTest, NamedEvents) {
    const std::string name = uniqueName("event");
    {
        thread::SyncEvent first(false, true, name.c_str());
        // A create call on a name that is already in use throws. The one-argument constructor
        // instead opens the existing event.
        expectError<thread::SyncEvent::Error>([&] { thread::SyncEvent again(false, true, name.c_str()); },
                                              "class SyncEvent", "Event already exists.");
        thread::SyncEvent opened(name.c_str());
        opened.set();
        EXPECT_TRUE(first.wait(0u)) << "an opened event is the same object";
    }
    // With its last handle gone the name is free again.
    expectError<thread::SyncEvent::Error>([&] { thread::SyncEvent gone(name.c_str()); }, "class SyncEvent",
                                          "Can't open existing event.");
    // Once every handle is closed, the name can be created again. (true, false) starts set, so the
    // zero wait succeeds.
    thread::SyncEvent reused(true, false, name.c_str());
    EXPECT_TRUE(reused.wait(0u));
}

// Create and open with the same non-ASCII name must reach one object. Dropping the last three
// characters gives a name with no object, so opening it throws.
TEST(SyncEventTest, NonAsciiNameIsOneObject) {
    const std::string name = uniqueName("\xc3\xa9v\xc3\xa9nement-\xe6\x97\xa5");
    thread::SyncEvent first(false, false, name.c_str());
    thread::SyncEvent opened(name.c_str());
    opened.set();
    EXPECT_TRUE(first.wait(0u));
    // A name cut short is another one.
    expectError<thread::SyncEvent::Error>([&] { thread::SyncEvent cut(name.substr(0, name.size() - 3).c_str()); },
                                          "class SyncEvent", "Can't open existing event.");
}

#ifdef _WIN32
// On Windows a named event is a kernel object that other processes reach by its name.
TEST(SyncEventTest, NamedEventIsSharedWithAnotherProcess) {
    // The helper sets the event once and exits. The manual-reset event stays set for the zero wait
    // here.
    const std::string name = uniqueName("event");
    thread::SyncEvent event(false, true, name.c_str());
    signalFromAnotherProcess("event", name, 1);
    EXPECT_TRUE(event.wait(0u));
}
#endif

// The first argument is the initial count, so tryLock and lock take both units and a 10 ms tryLock
// then fails. unlock(2) returns two units. unlock(0) is refused.
TEST(SemaphoreTest, CountsAndTimedLock) {
    thread::Semaphore semaphore(2, nullptr);
    EXPECT_TRUE(semaphore.tryLock(0));
    EXPECT_EQ(semaphore.lock(), pt::kWaitObject0);
    EXPECT_FALSE(semaphore.tryLock(10));
    semaphore.unlock(2);
    EXPECT_TRUE(semaphore.tryLock(0));
    EXPECT_TRUE(semaphore.tryLock(0));
    EXPECT_FALSE(semaphore.tryLock(0));
    expectError<thread::Semaphore::Error>([&] { semaphore.unlock(0); }, "class Semaphore", "Can't unlock semaphore.");
}

// With the count already at 2147483647, unlock(1) would pass the maximum and throws. After one
// tryLock takes a unit, unlock(1) is accepted. A negative initial count is refused at creation.
TEST(SemaphoreTest, CountCannotPassMaximum) {
    thread::Semaphore full(2147483647, nullptr);
    expectError<thread::Semaphore::Error>([&] { full.unlock(1); }, "class Semaphore", "Can't unlock semaphore.");
    EXPECT_TRUE(full.tryLock(0));
    full.unlock(1);
    expectError<thread::Semaphore::Error>([] { thread::Semaphore negative(-1, nullptr); }, "class Semaphore",
                                          "Can't create semaphore.");
}

TEST(SemaphoreTest, NamedSemaphoreIsSharedWithAnotherProcess) {
    const std::string name = uniqueName("semaphore");
    // Starts at 0, so each later successful tryLock proves that some holder of the name released a
    // unit.
    thread::Semaphore owner(0, name.c_str());
    expectError<thread::Semaphore::Error>([&] { thread::Semaphore again(1, name.c_str()); }, "class Semaphore",
                                          "Semaphore already exists.");
    // The name still belongs to the first one and still works after the refused creation.
    {
        thread::Semaphore opened(name.c_str());
        opened.unlock(1);
        EXPECT_TRUE(owner.tryLock(0));
    }

    // The helper releases 3 units, so exactly three zero-time tryLocks succeed and a fourth fails.
    signalFromAnotherProcess("semaphore", name, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(owner.tryLock(0)) << i;
    EXPECT_FALSE(owner.tryLock(0));

    expectError<thread::Semaphore::Error>([] { thread::Semaphore missing("quenlo-test-no-such-semaphore"); },
                                          "class Semaphore", "Can't open existing semaphore.");
}

// Four threads share one Adder. Each takes the section twice per iteration, so the same thread
// must be able to re-enter. 4 × 20000 = 80000 increments show no update was lost.
TEST(CritSectTest, GuardsSharedCounterAndIsRecursive) {
    thread::CritSect section;
    long counter = 0;
    struct Adder : thread::Runnable {
        thread::CritSect* section;
        long* counter;
        void run() override {
            for (int i = 0; i < 20000; ++i) {
                thread::CritSectLock outer(*section);
                thread::CritSectLock inner(*section);  // the same thread may enter again
                ++*counter;
            }
        }
    } adder;
    adder.section = &section;
    adder.counter = &counter;
    std::vector<std::unique_ptr<thread::Thread>> workers;
    for (int i = 0; i < 4; ++i) workers.push_back(std::make_unique<thread::Thread>(&adder));
    for (auto& worker : workers) worker->start();
    for (auto& worker : workers) worker->waitForEnd();
    EXPECT_EQ(counter, 80000);
}

}  // namespace
