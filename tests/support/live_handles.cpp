// Linked into every test program that uses the Windows Installer stand-in: at
// the end of the program no handle may be left open. A handle that a test, or
// the code under test, forgot to close is a leak the sanitizers cannot see,
// since the stand-in's table keeps its object reachable.
#include "platform/msi/msi.h"

#include <gtest/gtest.h>

namespace {

class NoHandleLeftOpen : public ::testing::Environment {
public:
    void TearDown() override { EXPECT_EQ(MsiCloseAllHandles(), 0u) << "Windows Installer handles were left open"; }
};

// Registered before main runs; GoogleTest owns the environment from here on.
[[maybe_unused]] const ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new NoHandleLeftOpen);

}  // namespace
