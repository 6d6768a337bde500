// How the writer fails: the code and errno it reports, what it leaves usable, and
// that it leaves neither a half-written cabinet nor temporary files behind.

#include "cab/cabinet_writer.h"
#include "platform/fileio/system_file_io.h"
#include "tests/cab/cab_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using namespace cabtest;
namespace fs = std::filesystem;
namespace fio = platform::fileio;

// The system's files with faults injected on request.
class FaultyIo final : public fio::FileIo {
public:
    // Forwards every call to inner and records each open handle's path, so that faults can target
    // one file by path.
    explicit FaultyIo(fio::FileIo& inner) : m_inner(inner) {}

    bool failTempNames = false;
    // When set, alloc returns nullptr without asking the inner FileIo.
    bool failAlloc = false;
    std::string failWritesTo;       // path of a file whose writes fail ...
    std::uint64_t writeBudget = 0;  // ... once this many bytes went through
    bool failTempWrites = false;    // writes to temporary files fail
    std::string failReadsFrom;      // reads of this file fail ...
    std::string shortReadsFrom;     // ... or this file ends early ...
    std::uint64_t readBudget = 0;   // ... once this many of its bytes were read

    // Only successful opens are recorded.
    fio::Handle open(const std::string& path, std::uint32_t flags, std::uint32_t perms, int& err) override {
        const fio::Handle h = m_inner.open(path, flags, perms, err);
        if (h != fio::InvalidHandle) m_paths[h] = path;
        return h;
    }
    std::int64_t read(fio::Handle h, void* buffer, std::uint32_t count, int& err) override {
        // operator[] inserts an empty path for an unknown handle, and those reads go straight
        // through.
        const std::string& path = m_paths[h];
        if (path.empty() || (path != failReadsFrom && path != shortReadsFrom))
            return m_inner.read(h, buffer, count, err);
        // Bytes already let through for this handle, checked against readBudget.
        std::uint64_t& done = m_read[h];
        // Once the budget is used up, a short source reports end of file (0) and a failing source
        // reports -1 with err 9. Example: a budget of 23 and a request of 4096 lets 23 bytes
        // through, and the next read hits the budget.
        if (done == readBudget) {
            if (path == shortReadsFrom) return 0;
            err = 9;
            return -1;
        }
        const auto allowed = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, readBudget - done));
        const std::int64_t n = m_inner.read(h, buffer, allowed, err);
        if (n > 0) done += static_cast<std::uint64_t>(n);
        return n;
    }
    std::int64_t write(fio::Handle h, const void* buffer, std::uint32_t count, int& err) override {
        const std::string& path = m_paths[h];
        // Files whose name starts with "vrm" count as the writer's temporary files.
        if (failTempWrites && fs::path(path).filename().string().rfind("vrm", 0) == 0) {
            err = 28;
            return -1;
        }
        // m_written is cumulative over every handle of failWritesTo. A write that would push it
        // past writeBudget fails with 28 and never reaches the file. Example: with a budget of
        // 1000, writes of 600 then 500 fail on the second.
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
        // Forgetting the handle lets a reused handle value start with no path and a zero read
        // count.
        m_paths.erase(h);
        m_read.erase(h);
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
    std::map<fio::Handle, std::uint64_t> m_read;
    std::uint64_t m_written = 0;
};

// Hooks that stop the writer at a chosen point.
class StoppingHooks final : public cab::CabinetHooks {
public:
    int stopAtStatus = -1;  // status kind that answers -1
    bool stopAtPlaced = false;
    // Compares the integer value of the kind with stopAtStatus and answers -1 on a match, so only
    // that kind asks the writer to stop.
    std::int32_t status(cab::StatusKind kind, std::uint32_t, std::uint32_t) override {
        return static_cast<int>(kind) == stopAtStatus ? -1 : 0;
    }
    int filePlaced(const cab::CabinetParameters&, const std::string&, std::uint32_t, bool) override {
        return stopAtPlaced ? -1 : 0;
    }
};

// Members initialize in declaration order: tempDir needs scratch, systemIo needs tempDir and io
// wraps systemIo, so reordering them breaks construction.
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
    // The fixed seed gives every source of the same size the same contents.
    std::string source(const std::string& name, std::size_t size) {
        const std::string path = scratch.file(name);
        writeFile(path, makeData(size, 11));
        return path;
    }
    // Runs after every test, so each failure path must also remove its temporary files.
    void TearDown() override { EXPECT_TRUE(isEmptyDir(tempDir)) << "temporary files left behind"; }
};

void expectError(const cab::CabinetError& e, int code, int errnoValue) {
    EXPECT_TRUE(e.failed);
    EXPECT_EQ(e.code, code) << cab::describe(e);
    EXPECT_EQ(e.errnoValue, errnoValue) << cab::describe(e);
}

// Each fault is turned off after its check so the next creation sees only its own fault.
// Out-of-range parameters (folderReserve 256 or a 256-character name) are expected to give code 6
// with 22.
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

// Expects errno 2 for a missing path and 13 for a directory; a good file must still be accepted
// after each failure. The four typed attempts and the failed adds must leave no entry, so the
// cabinet ends with two files, the second at offset 50000.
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

// Creation and adding succeed with these paths; only the flush reports code 6, and no regular file
// may exist at the path afterwards.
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

// The staging failure may surface in addFile or in the flush, hence added && flush. Afterwards the
// writer stays failed, even with the fault cleared.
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

// A source whose reads fail or come up short is dropped wherever it fails: before its
// first byte, inside the block it began in, or blocks later (past the ring of blocks
// in flight, so that the slots of its first block and its history were reused). The
// writer then goes on as if it had never been offered: the cabinet is byte for byte
// the one written without it, whatever came before it in the folder.
TEST_F(FailureTest, FailingSourcesAreDroppedAndTheCabinetIsAsWithoutThem) {
    // Sizes are chosen relative to the 32768-byte block, so the failing source starts at a block
    // boundary, mid-block, or after a full block.
    struct Before {
        const char* label;
        std::vector<std::size_t> sizes;
    } befores[] = {{"nothing", {}},
                   {"a part of a block", {1000}},
                   {"a full block and a part", {40000}},
                   {"two whole blocks", {32768, 32768}}};
    struct Failure {
        std::size_t size;
        std::uint64_t readable;
    } failures[] = {{4096, 23}, {200000, 0}, {200000, 50000}, {500000, 300000}};

    const auto build = [&](const std::vector<std::string>& files, const std::string& failing, unsigned threads,
                           const std::string& out) {
        cab::CabinetParameters params;
        params.cabinetPath = out;
        cab::WriterOptions options;
        options.threads = threads;
        auto writer = cab::CabinetWriter::create(error, params, io, options);
        ASSERT_TRUE(writer) << cab::describe(error);
        for (const std::string& file : files) {
            ASSERT_TRUE(writer->addFile(file, fs::path(file).filename().string(), false, 1, hooks))
                << cab::describe(writer->error());
        }
        if (!failing.empty()) {
            // A short source is expected to give errno 5, and a failing read is expected to
            // surface the injected 9.
            const int expectedErrno = failing == io.shortReadsFrom ? 5 : 9;
            EXPECT_FALSE(writer->addFile(failing, "failing", false, 1, hooks));
            expectError(writer->error(), 2, expectedErrno);
        }
        const std::string after = scratch.file("after");
        ASSERT_TRUE(writer->addFile(after, "after", false, 1, hooks)) << cab::describe(writer->error());
        ASSERT_TRUE(writer->flushCabinet(false, hooks)) << cab::describe(writer->error());
    };
    writeFile(scratch.file("after"), makeData(70000, 5));
    // Created empty here; each case rewrites it at its own size.
    const std::string failing = source("failing", 0);

    for (const Before& before : befores) {
        std::vector<std::string> files;
        std::vector<std::pair<std::string, Bytes>> contents;
        for (std::size_t i = 0; i < before.sizes.size(); ++i) {
            const std::string name = "before" + std::to_string(i);
            contents.emplace_back(name, makeData(before.sizes[i], static_cast<std::uint32_t>(i) + 20));
            writeFile(scratch.file(name), contents.back().second);
            files.push_back(scratch.file(name));
        }
        contents.emplace_back("after", readFile(scratch.file("after")));
        for (unsigned threads : {1u, 2u}) {
            // The reference is built without the failing source and checked by the external
            // readers. Every faulty build must then match it byte for byte.
            const std::string reference = scratch.file("reference.cab");
            build(files, "", threads, reference);
            expectReadersAgree(reference, contents, scratch);
            for (const Failure& failure : failures) {
                for (bool shortRead : {true, false}) {
                    SCOPED_TRACE(std::string(before.label) + ", " + std::to_string(threads) + " threads, " +
                                 std::to_string(failure.readable) + " of " + std::to_string(failure.size) +
                                 (shortRead ? " bytes, then the end" : " bytes, then an error"));
                    writeFile(failing, makeData(failure.size, 3));
                    io.readBudget = failure.readable;
                    (shortRead ? io.shortReadsFrom : io.failReadsFrom) = failing;
                    build(files, failing, threads, cabinet);
                    // Cleared before the next reference build, which must read every file
                    // normally.
                    io.shortReadsFrom.clear();
                    io.failReadsFrom.clear();
                    EXPECT_TRUE(readFile(cabinet) == readFile(reference)) << "differs from the cabinet without it";
                }
            }
        }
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
