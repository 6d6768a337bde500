// The stand-in's handle table shared by threads; also built with ThreadSanitizer.
#include "platform/msi/msi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(MsiHandles, ThreadsShareTheTableSafely) {
    std::atomic<int> failures{0};
    auto work = [&failures] {
        for (int i = 0; i < 2000; ++i) {
            const MSIHANDLE record = MsiCreateRecord(1);
            if (record == 0 || MsiRecordSetInteger(record, 1, i) != ERROR_SUCCESS ||
                MsiRecordGetInteger(record, 1) != i || MsiCloseHandle(record) != ERROR_SUCCESS)
                ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// A handle closed by one thread is dead for all: exactly one close succeeds.
TEST(MsiHandles, ConcurrentClosesOfOneHandleSucceedOnce) {
    for (int round = 0; round < 200; ++round) {
        const MSIHANDLE record = MsiCreateRecord(1);
        std::atomic<int> closed{0};
        auto close = [&] {
            if (MsiCloseHandle(record) == ERROR_SUCCESS) ++closed;
        };
        std::thread a(close), b(close);
        a.join();
        b.join();
        ASSERT_EQ(closed.load(), 1);
    }
}

}  // namespace
