// How the writer fails: the code and errno it reports, what it leaves usable, and
// that it leaves neither a half-written cabinet nor temporary files behind.

#include "cab/cabinet_writer.h"
#include "platform/fileio/system_file_io.h"
#include "tests/cab/cab_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using namespace cabtest;
namespace fs = std::filesystem;
namespace fio = platform::fileio;

// The system's files with faults injected on request.
class FaultyIo final : public fio::FileIo {
public:
    explicit FaultyIo(fio::FileIo& inner) : m_inner(inner) {}

    bool failTempNames = false;
    bool failAlloc = false;
    std::string failWritesTo;        // path of a file whose writes fail ...
    std::uint64_t writeBudget = 0;   // ... once this many bytes went through
    bool failTempWrites = false;     // writes to temporary files fail
    std::string failReadsFrom;       // reads of this file fail
    std::string shortReadsFrom;      // this file ends early

    fio::Handle open(const std::string& path, std::uint32_t flags, std::uint32_t perms, int& err) override {
        const fio::Handle h = m_inner.open(path, flags, perms, err);
        if (h != fio::InvalidHandle) m_paths[h] = path;
        return h;
    }
    std::int64_t read(fio::Handle h, void* buffer, std::uint32_t count, int& err) override {
        if (!failReadsFrom.empty() && m_paths[h] == failReadsFrom) {
            err = 9;
            return -1;
        }
        if (!shortReadsFrom.empty() && m_paths[h] == shortReadsFrom) return 0;
        return m_inner.read(h, buffer, count, err);
    }
    std::int64_t write(fio::Handle h, const void* buffer, std::uint32_t count, int& err) override {
        const std::string& path = m_paths[h];
        if (failTempWrites && path.find("/vrm") != std::string::npos) {
            err = 28;
            return -1;
        }
        if (!failWritesTo.empty() && path == failWritesTo) {
            if (m_written + count > writeBudget) {
                err = 28;
                return -1;
            }
            m_written += count;
        }
        return m_inner.write(h, buffer, count, err);
    }
    std::int64_t seek(fio::Handle h, std::int64_t d, int origin, int& err) override {
        return m_inner.seek(h, d, origin, err);
    }
    int close(fio::Handle h, int& err) override {
        m_paths.erase(h);
        return m_inner.close(h, err);
    }
    int remove(const std::string& path, int& err) override { return m_inner.remove(path, err); }
    bool tempName(std::string& name, int& err) override {
        if (failTempNames) {
            err = 13;
            return false;
        }
        return m_inner.tempName(name, err);
    }
    void* alloc(std::size_t size) override { return failAlloc ? nullptr : m_inner.alloc(size); }
    void free(void* memory) override { m_inner.free(memory); }

private:
    fio::FileIo& m_inner;
    std::map<fio::Handle, std::string> m_paths;
    std::uint64_t m_written = 0;
};

// Hooks that stop the writer at a chosen point.
class StoppingHooks final : public cab::CabinetHooks {
public:
    int stopAtStatus = -1;  // status kind that answers -1
    bool stopAtPlaced = false;
    std::int32_t status(cab::StatusKind kind, std::uint32_t, std::uint32_t) override {
        return static_cast<int>(kind) == stopAtStatus ? -1 : 0;
    }
    int filePlaced(const cab::CabinetParameters&, const std::string&, std::uint32_t, bool) override {
        return stopAtPlaced ? -1 : 0;
    }
};

class FailureTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string tempDir = scratch.dir("tmp");
    fio::SystemFileIo systemIo{tempDir};
    FaultyIo io{systemIo};
    std::string cabinet = scratch.file("out.cab");
    cab::CabinetError error;
    StoppingHooks hooks;

    std::unique_ptr<cab::CabinetWriter> create(const std::string& path) {
        cab::CabinetParameters params;
        params.cabinetPath = path;
        return cab::CabinetWriter::create(error, params, io);
    }
    std::string source(const std::string& name, std::size_t size) {
        const std::string path = scratch.file(name);
        writeFile(path, makeData(size, 11));
        return path;
    }
    void TearDown() override { EXPECT_TRUE(isEmptyDir(tempDir)) << "temporary files left behind"; }
};

void expectError(const cab::CabinetError& e, int code, int errnoValue) {
    EXPECT_TRUE(e.failed);
    EXPECT_EQ(e.code, code) << cab::describe(e);
    EXPECT_EQ(e.errnoValue, errnoValue) << cab::describe(e);
}

TEST_F(FailureTest, CreationFailures) {
    io.failTempNames = true;
    EXPECT_FALSE(create(cabinet));
    expectError(error, 4, 13);
    io.failTempNames = false;

    io.failAlloc = true;
    EXPECT_FALSE(create(cabinet));
    expectError(error, 3, 0);
    io.failAlloc = false;

    cab::CabinetParameters params;
    params.folderReserve = 256;
    EXPECT_FALSE(cab::CabinetWriter::create(error, params, io));
    expectError(error, 6, 22);
    params = {};
    params.cabinetName = std::string(256, 'c');
    EXPECT_FALSE(cab::CabinetWriter::create(error, params, io));
    expectError(error, 6, 22);
}

TEST_F(FailureTest, UnusableSourcesFailWithCodeOneAndLeaveTheWriterUsable) {
    auto writer = create(cabinet);
    ASSERT_TRUE(writer);
    const std::string good = source("good", 50000);
    struct Row {
        std::string path;
        int errnoValue;
    } rows[] = {{scratch.file("missing"), 2}, {scratch.dir("a-directory"), 13}};
    for (const Row& row : rows) {
        EXPECT_FALSE(writer->addFile(row.path, "x", false, 1, hooks));
        expectError(writer->error(), 1, row.errnoValue);
        EXPECT_TRUE(writer->addFile(good, "good", false, 1, hooks)) << cab::describe(writer->error());
    }
    for (int type : {2, 3, 14, 15, -1}) {
        EXPECT_FALSE(writer->addFile(good, "typed", false, type, hooks));
        expectError(writer->error(), 5, 0);
    }
    ASSERT_TRUE(writer->flushCabinet(false, hooks));
    writer.reset();
    Cabinet cab;
    ASSERT_TRUE(parse(readFile(cabinet), cab));
    ASSERT_EQ(cab.files.size(), 2u);
    EXPECT_EQ(cab.files[1].offset, 50000u);
}

TEST_F(FailureTest, UnwritableCabinetPathFailsWithCodeSixAndLeavesNoFile) {
    const std::string asDirectory = scratch.dir("taken");
    struct Row {
        std::string path;
        int errnoValue;
    } rows[] = {{scratch.file("no-such-dir/out.cab"), 2}, {asDirectory, 13}};
    for (const Row& row : rows) {
        auto writer = create(row.path);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->addFile(source("s", 70000), "s", false, 1, hooks));
        EXPECT_FALSE(writer->flushCabinet(false, hooks));
        expectError(writer->error(), 6, row.errnoValue);
        EXPECT_FALSE(fs::is_regular_file(row.path));
    }
}

TEST_F(FailureTest, DiskFullWhileWritingTheCabinetRemovesIt) {
    io.failWritesTo = cabinet;
    io.writeBudget = 1000;  // the header and entries go through, the data does not
    auto writer = create(cabinet);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->addFile(source("s", 200000), "s", false, 1, hooks));
    EXPECT_FALSE(writer->flushCabinet(false, hooks));
    expectError(writer->error(), 6, 28);
    EXPECT_FALSE(fs::exists(cabinet)) << "a half-written cabinet was left";
}

TEST_F(FailureTest, DiskFullWhileStagingIsCodeFourAndFinal) {
    auto writer = create(cabinet);
    ASSERT_TRUE(writer);
    io.failTempWrites = true;
    const bool added = writer->addFile(source("s", 200000), "s", false, 1, hooks);
    EXPECT_FALSE(added && writer->flushCabinet(false, hooks));
    expectError(writer->error(), 4, 28);
    io.failTempWrites = false;
    EXPECT_FALSE(writer->addFile(source("t", 10), "t", false, 1, hooks));
    EXPECT_FALSE(writer->flushCabinet(false, hooks));
    EXPECT_FALSE(fs::exists(cabinet));
}

TEST_F(FailureTest, SourceReadFailuresAreCodeTwoAndFinal) {
    struct Row {
        bool shortRead;
        int errnoValue;
    } rows[] = {{false, 9}, {true, 5}};
    for (const Row& row : rows) {
        const std::string src = source("r", 100000);
        (row.shortRead ? io.shortReadsFrom : io.failReadsFrom) = src;
        auto writer = create(cabinet);
        ASSERT_TRUE(writer);
        EXPECT_FALSE(writer->addFile(src, "r", false, 1, hooks));
        expectError(writer->error(), 2, row.errnoValue);
        io.shortReadsFrom.clear();
        io.failReadsFrom.clear();
        // The folder holds part of a file now: the writer refuses to go on.
        EXPECT_FALSE(writer->addFile(source("ok", 10), "ok", false, 1, hooks));
        expectError(writer->error(), 2, row.errnoValue);
        EXPECT_FALSE(writer->flushCabinet(false, hooks));
        EXPECT_FALSE(fs::exists(cabinet));
    }
}

TEST_F(FailureTest, HooksAskingToStopGiveCodeSeven) {
    struct Row {
        int status;
        bool placed;
        bool failsInAdd;
    } rows[] = {{0, false, true}, {1, false, false}, {-1, true, false}};
    for (const Row& row : rows) {
        hooks.stopAtStatus = row.status;
        hooks.stopAtPlaced = row.placed;
        auto writer = create(cabinet);
        ASSERT_TRUE(writer);
        // The file has more blocks than the pipeline holds, so blocks are staged (and
        // can be stopped) while it is added.
        const bool added = writer->addFile(source("s", 300000), "s", false, 1, hooks);
        EXPECT_EQ(added, !row.failsInAdd);
        if (added) {
            EXPECT_FALSE(writer->flushCabinet(false, hooks));
        }
        expectError(writer->error(), 7, 0);
        EXPECT_FALSE(fs::exists(cabinet)) << "a cabinet was left after a stop";
    }
}

}  // namespace
