/*
 * Exercises the temporary-folder helpers and dynamic library loading. Each TMPDIR case runs under
 * a ScopedEnv alias, which restores the variable when its scope ends, so no setting leaks into the
 * next case or test.
 */
#include "platform/dynlib/dynamic_library.h"
#include "platform/tempdir/temp_folder.h"
#include "tests/platform/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

using ScopedTmpdir = testsupport::ScopedEnv;

TEST(TempFolder, EndsWithTheSeparatorAndHonoursTmpdir) {
    const struct {
        const char* tmpdir;
        const char* expected;
    } cases[] = {{nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/x", "/var/x/"}, {"/var/y/", "/var/y/"}};
    for (const auto& c : cases) {
        ScopedTmpdir tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(platform::tempPath(), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST(TempFolder, PrivateFoldersAreNewAndOwnerOnly) {
    const std::string first = platform::createPrivateFolder("qtest-");
    const std::string second = platform::createPrivateFolder("qtest-");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.back(), '/');
    // rfind from position 0 can only match at the start, so this checks that the path begins with
    // tempPath() followed by the prefix.
    EXPECT_EQ(first.rfind(platform::tempPath() + "qtest-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::remove(first);
    std::filesystem::remove(second);

    ScopedTmpdir missing("TMPDIR", "/nonexistent-folder-for-test");
    EXPECT_THROW(platform::createPrivateFolder("x"), std::system_error);
}

TEST(DynamicLibrary, LoadsLooksUpAndReportsWhy) {
    std::string error;
    auto library = platform::DynamicLibrary::load(DYNLIB_SAMPLE_PATH, &error);
    ASSERT_TRUE(library) << error;
    const auto answer = library->function<int (*)(int)>("dynlib_sample_twice");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(21), 42);
    EXPECT_EQ(library->symbol("no_such_symbol"), nullptr);

    // After the move, the symbol must still resolve through the new owner.
    auto moved = std::move(*library);
    EXPECT_EQ(moved.function<int (*)(int)>("dynlib_sample_twice")(2), 4);

    for (const char* path : {"/nonexistent/lib.so", ""}) {
        error.clear();
        EXPECT_FALSE(platform::DynamicLibrary::load(path, &error));
        EXPECT_FALSE(error.empty()) << path;
    }
}
