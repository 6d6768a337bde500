/*
 * Checks that the log file name is the program's base name, taken after the last slash or
 * backslash and cut at its first dot, plus ".log"; an empty path or one ending in a separator
 * falls back to lumvane.log.
 */
#include "common/log_file_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* programPath;
    const char* expected;
};

TEST(LogFileName, FollowsTheProgramFileName) {
    const NameCase cases[] = {
        {"app.setup.exe", "app.log"},
        {"tool", "tool.log"},
        {"lumvane.exe", "lumvane.log"},
        {"C:\\Program Files\\My.App\\viewer.exe", "viewer.log"},
        {"/opt/my.app/bin/viewer", "viewer.log"},
        {"/opt/bin/run.sh.old", "run.log"},
        {"", "lumvane.log"},
        {"C:\\apps\\", "lumvane.log"},
        {"/usr/bin/", "lumvane.log"},
    };
    // The path is streamed with each failure, so a wrong name shows which case produced it.
    for (const NameCase& c : cases)
        EXPECT_EQ(logging::logFileNameForProgram(c.programPath), c.expected) << "program path: " << c.programPath;
}

}  // namespace
