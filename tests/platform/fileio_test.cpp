// The file interface's POSIX implementation: flag translation, error numbers,
// temporary names and file stamps.

#include "platform/fileio/file_stamp.h"
#include "platform/fileio/open_plan.h"
#include "platform/fileio/system_file_io.h"
#include "tests/cab/cab_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>

namespace {

using namespace cabtest;
namespace fs = std::filesystem;
namespace fio = platform::fileio;
using namespace fio::open_flag;
using fio::Access;
using fio::Disposition;
// R and W are short names for the permission bits used in the tables below.
constexpr std::uint32_t R = fio::permission::Read, W = fio::permission::Write;

// Each row gives the flags and permissions passed to planOpen, then each expected field of the
// plan in the order they are checked.
struct PlanRow {
    std::uint32_t flags, perms;
    Access access;
    bool shareRead, shareWrite;
    Disposition disposition;
    bool temporaryAttribute, deleteOnClose, random, sequential, append;
};

TEST(OpenPlan, FlagsTranslateToCreationTerms) {
    // The rows expect dispositions as follows: Create with Exclusive gives CreateNew, Create with
    // Truncate gives CreateAlways, Create alone gives OpenAlways, Truncate alone gives
    // TruncateExisting, and neither gives OpenExisting. Read-only opens share reading. Otherwise
    // shareRead follows the R bit and shareWrite the W bit. AccessMask alone counts as read
    // access.
    const PlanRow rows[] = {
        {ReadOnly | Binary, 0, Access::Read, true, false, Disposition::OpenExisting, false, false, false, false, false},
        {WriteOnly, W, Access::Write, false, true, Disposition::OpenExisting, false, false, false, false, false},
        {ReadWrite, R | W, Access::ReadWrite, true, true, Disposition::OpenExisting, false, false, false, false, false},
        {AccessMask, 0, Access::Read, true, false, Disposition::OpenExisting, false, false, false, false, false},
        {ReadWrite | Create | Exclusive | Binary, R | W, Access::ReadWrite, true, true, Disposition::CreateNew, false,
         false, false, false, false},
        {ReadWrite | Create | Truncate, R, Access::ReadWrite, true, false, Disposition::CreateAlways, false, false,
         false, false, false},
        {WriteOnly | Create, 0, Access::Write, false, false, Disposition::OpenAlways, false, false, false, false,
         false},
        {WriteOnly | Truncate, 0, Access::Write, false, false, Disposition::TruncateExisting, false, false, false,
         false, false},
        {ReadWrite | Create | ShortLived | Temporary, 0, Access::ReadWrite, false, false, Disposition::OpenAlways, true,
         true, false, false, false},
        // Without the create flag short-lived and temporary mean nothing.
        {ReadWrite | ShortLived | Temporary, 0, Access::ReadWrite, false, false, Disposition::OpenExisting, false,
         false, false, false, false},
        {ReadOnly | Random, 0, Access::Read, true, false, Disposition::OpenExisting, false, false, true, false, false},
        {ReadOnly | Sequential, 0, Access::Read, true, false, Disposition::OpenExisting, false, false, false, true,
         false},
        {WriteOnly | Append | Create, W, Access::Write, false, true, Disposition::OpenAlways, false, false, false,
         false, true},
    };
    for (const PlanRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << row.flags << " perms 0x" << row.perms);
        fio::OpenPlan plan;
        int err = 0;
        ASSERT_TRUE(fio::planOpen(row.flags, row.perms, plan, err));
        EXPECT_EQ(plan.access, row.access);
        EXPECT_EQ(plan.shareRead, row.shareRead);
        EXPECT_EQ(plan.shareWrite, row.shareWrite);
        EXPECT_EQ(plan.disposition, row.disposition);
        EXPECT_EQ(plan.temporaryAttribute, row.temporaryAttribute);
        EXPECT_EQ(plan.deleteOnClose, row.deleteOnClose);
        EXPECT_EQ(plan.randomAccess, row.random);
        EXPECT_EQ(plan.sequentialScan, row.sequential);
        EXPECT_EQ(plan.append, row.append);
    }
    fio::OpenPlan plan;
    int err = 0;
    // Text is refused: planOpen returns false with err 22, which is EINVAL.
    EXPECT_FALSE(fio::planOpen(ReadOnly | Text, R, plan, err));
    EXPECT_EQ(err, 22);
}

class SystemFileIoTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    // scratch is declared before io, so it is built first and the tmp folder exists when io is
    // constructed.
    fio::SystemFileIo io{scratch.dir("tmp")};
    int err = 0;

    std::string existing(const std::string& name, const std::string& text) {
        writeFile(scratch.file(name), Bytes(text.begin(), text.end()));
        return scratch.file(name);
    }
    std::string contents(const std::string& path) {
        const Bytes b = readFile(path);
        return std::string(b.begin(), b.end());
    }
    // ASSERT inside a helper only returns from the helper, so a short write fails the test but
    // does not stop its remaining steps.
    void write(fio::Handle h, const std::string& text) {
        ASSERT_EQ(io.write(h, text.data(), static_cast<std::uint32_t>(text.size()), err),
                  static_cast<std::int64_t>(text.size()));
    }
    void close(fio::Handle h) { ASSERT_EQ(io.close(h, err), 0); }
};

// Each failing open must return InvalidHandle with the expected errno value. The numbers are 2
// ENOENT (missing file or folder), 17 EEXIST (Exclusive on an existing file), 22 EINVAL (Text) and
// 13 EACCES (a directory opened for writing).
TEST_F(SystemFileIoTest, OpenFailuresMapToErrnoNumbers) {
    const std::string file = existing("f", "abc");
    struct Row {
        std::string path;
        std::uint32_t flags;
        int err;
    } rows[] = {
        {scratch.file("missing"), ReadOnly, 2},
        {scratch.file("no-dir/x"), ReadWrite | Create, 2},
        {scratch.file("missing"), WriteOnly | Truncate, 2},
        {file, ReadWrite | Create | Exclusive, 17},
        {file, ReadOnly | Text, 22},
        {scratch.dir("d"), WriteOnly, 13},
    };
    for (const Row& row : rows) {
        err = 0;
        EXPECT_EQ(io.open(row.path, row.flags, R | W, err), fio::InvalidHandle) << row.path;
        EXPECT_EQ(err, row.err) << row.path;
    }
}

TEST_F(SystemFileIoTest, CreateTruncateAndAppendBehave) {
    const std::string file = existing("f", "hello");
    // "J" overwrites only the first byte, so "hello" becomes "Jello", which shows the contents
    // were kept.
    fio::Handle h = io.open(file, WriteOnly | Create, R | W, err);  // open-always keeps contents
    ASSERT_NE(h, fio::InvalidHandle);
    write(h, "J");
    close(h);
    EXPECT_EQ(contents(file), "Jello");

    // Append writes at the end even though the handle opens at offset 0.
    h = io.open(file, WriteOnly | Append, R | W, err);
    ASSERT_NE(h, fio::InvalidHandle);
    write(h, "!");
    close(h);
    EXPECT_EQ(contents(file), "Jello!");

    h = io.open(file, WriteOnly | Truncate, R | W, err);  // truncate-existing
    ASSERT_NE(h, fio::InvalidHandle);
    close(h);
    EXPECT_EQ(contents(file), "");

    const std::string fresh = scratch.file("fresh");
    h = io.open(fresh, ReadWrite | Create | Truncate | Binary, R | W, err);  // create-always
    ASSERT_NE(h, fio::InvalidHandle);
    write(h, "0123456789");
    // Whence 2 counts from the end: 10 - 4 = 6. Reading 16 from there returns the last 4 bytes,
    // "6789". Then 2 from the start plus 3 from the current position gives 5, and reading 2 gives
    // "56".
    EXPECT_EQ(io.seek(h, -4, 2, err), 6);
    char buffer[16] = {};
    EXPECT_EQ(io.read(h, buffer, sizeof buffer, err), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(io.seek(h, 2, 0, err), 2);
    EXPECT_EQ(io.seek(h, 3, 1, err), 5);
    EXPECT_EQ(io.read(h, buffer, 2, err), 2);
    EXPECT_EQ(std::string(buffer, 2), "56");
    // Whence 3 is invalid, and a target before the start is invalid too. Both give -1 with EINVAL.
    EXPECT_EQ(io.seek(h, 0, 3, err), -1);
    EXPECT_EQ(err, 22);
    EXPECT_EQ(io.seek(h, -100, 0, err), -1);
    EXPECT_EQ(err, 22);
    close(h);
}

TEST_F(SystemFileIoTest, ReadWriteAndCloseFailuresMapToErrnoNumbers) {
    const std::string file = existing("f", "abc");
    const fio::Handle readOnly = io.open(file, ReadOnly, R, err);
    ASSERT_NE(readOnly, fio::InvalidHandle);
    // Writing on a read-only handle fails with 9, EBADF. After the close the same handle value
    // also gives 9 for read and for a second close.
    EXPECT_EQ(io.write(readOnly, "x", 1, err), -1);
    EXPECT_EQ(err, 9);
    close(readOnly);
    char c;
    EXPECT_EQ(io.read(readOnly, &c, 1, err), -1);
    EXPECT_EQ(err, 9);
    EXPECT_EQ(io.close(readOnly, err), -1);
    EXPECT_EQ(err, 9);

    const fio::Handle full = io.open("/dev/full", WriteOnly, W, err);
    ASSERT_NE(full, fio::InvalidHandle);
    // /dev/full opens but every write fails with 28, ENOSPC.
    EXPECT_EQ(io.write(full, "x", 1, err), -1);
    EXPECT_EQ(err, 28);
    close(full);

    EXPECT_EQ(io.remove(scratch.file("missing"), err), -1);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(io.remove(file, err), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SystemFileIoTest, TemporaryFilesGoWhenClosed) {
    const std::string file = scratch.file("t");
    // With Temporary the file exists while it is open and is gone after the close.
    const fio::Handle h = io.open(file, ReadWrite | Create | Temporary, R | W, err);
    ASSERT_NE(h, fio::InvalidHandle);
    EXPECT_TRUE(fs::exists(file));
    close(h);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SystemFileIoTest, TempNamesAreFreshUniqueAndPrefixed) {
    std::set<std::string> names;
    // All 50 names must be in tempDirectory, start with "vrm" and not exist on disk. The set then
    // proves the names are distinct.
    for (int i = 0; i < 50; ++i) {
        std::string name;
        ASSERT_TRUE(io.tempName(name, err));
        EXPECT_EQ(fs::path(name).parent_path(), fs::path(io.tempDirectory()));
        EXPECT_EQ(fs::path(name).filename().string().rfind("vrm", 0), 0u) << name;
        EXPECT_FALSE(fs::exists(name)) << "the placeholder file was left";
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50u);
    // A temporary folder that does not exist makes tempName fail with 2, ENOENT.
    fio::SystemFileIo nowhere(scratch.file("no-such-dir"));
    std::string name;
    EXPECT_FALSE(nowhere.tempName(name, err));
    EXPECT_EQ(err, 2);
}

// DOS format: the date holds bits for years since 1980, month and day; the time holds hour, minute
// and seconds halved. For example 2024 gives 44 and 59 s gives 29. Before 1980 the value clamps to
// 0x0021, which is 1980-01-01. After the last year, 127 (2107), it clamps to 2107-12-31 23:59:58.
TEST(DosDateTime, ConvertsAndClamps) {
    struct Row {
        int y, mo, d, h, mi, s;
        std::uint16_t date, time;
    } rows[] = {
        {2024, 2, 29, 13, 45, 59, (44 << 9) | (2 << 5) | 29, (13 << 11) | (45 << 5) | 29},
        {1980, 1, 1, 0, 0, 0, 0x0021, 0},
        {1970, 6, 1, 12, 0, 0, 0x0021, 0},
        {2107, 12, 31, 23, 59, 58, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
        {2200, 1, 1, 0, 0, 0, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
    };
    for (const Row& r : rows) {
        std::uint16_t date = 0, time = 0;
        fio::toDosDateTime(r.y, r.mo, r.d, r.h, r.mi, r.s, date, time);
        EXPECT_EQ(date, r.date) << r.y;
        EXPECT_EQ(time, r.time) << r.y;
    }
}

TEST(FileStamp, ReadsLocalTimeAndAttributes) {
    ScratchDir scratch;
    const std::string file = scratch.file("f");
    writeFile(file, {1, 2, 3});
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 1999-12-31 23:58:07. With tm_isdst
    // -1, mktime decides daylight saving, and the stamp must read local time back.
    when.tm_year = 99, when.tm_mon = 11, when.tm_mday = 31, when.tm_hour = 23, when.tm_min = 58, when.tm_sec = 7;
    when.tm_isdst = -1;
    fs::last_write_time(file,
                        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&when))));
    fio::FileStamp stamp;
    int err = 0;
    ASSERT_TRUE(fio::readFileStamp(file, stamp, err));
    // 1999 - 1980 = 19, and 7 seconds halve to 3. Attribute 0x20 is the archive bit.
    EXPECT_EQ(stamp.date, (19 << 9) | (12 << 5) | 31);
    EXPECT_EQ(stamp.time, (23 << 11) | (58 << 5) | 3);
    EXPECT_EQ(stamp.attributes, 0x20);
    // Removing owner write adds the read-only bit, giving 0x21.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
    ASSERT_TRUE(fio::readFileStamp(file, stamp, err));
    EXPECT_EQ(stamp.attributes, 0x21);

    EXPECT_FALSE(fio::readFileStamp(scratch.file("missing"), stamp, err));
    EXPECT_EQ(err, 2);
    // A directory is refused with 13, EACCES.
    EXPECT_FALSE(fio::readFileStamp(scratch.path().string(), stamp, err));
    EXPECT_EQ(err, 13);
}

}  // namespace
