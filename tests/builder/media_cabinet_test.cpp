// The builder's cabinet: one cabinet at a fixed path, files named by their keys,
// failures reported as CabinetFailure with the file and the cause.

#include "builder/media_cabinet.h"
#include "tests/cab/cab_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace cabtest;
namespace fs = std::filesystem;
using testing::HasSubstr;

// Each test hands the cabinet the scratch "tmp" folder as its temporary directory, and TearDown
// requires that folder to be empty afterwards, so every test, failing ones included, also checks
// cleanup. The members must stay in this order: tempDir and path are built from scratch, and
// members are initialised in declaration order.
class MediaCabinetTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string tempDir = scratch.dir("tmp");
    std::string path = scratch.file("media.cab");

    quenlo::MediaCabinet::Settings settings() const {
        quenlo::MediaCabinet::Settings s;
        s.tempDirectory = tempDir;
        return s;
    }
    std::string source(const std::string& name, const Bytes& data) {
        writeFile(scratch.file(name), data);
        return scratch.file(name);
    }
    // Runs `action`, expecting a CabinetFailure, and returns its message.
    template <typename Action>
    std::string failureOf(Action action) {
        try {
            action();
        } catch (const quenlo::CabinetFailure& failure) {
            return failure.what();
        }
        ADD_FAILURE() << "no quenlo::CabinetFailure";
        return {};
    }
    void TearDown() override { EXPECT_TRUE(isEmptyDir(tempDir)) << "temporary files left behind"; }
};

// An old file at the cabinet's path must be gone as soon as start returns, before any file is
// added; the finished cabinet is then parsed, its blocks are checked, and every reader must give
// back the three keys with their exact bytes, including the empty FileB.
TEST_F(MediaCabinetTest, FilesAreStreamedInUnderTheirKeys) {
    const Bytes a = makeData(120000, 1), b = makeData(0, 2), c = makeData(5000, 3);
    writeFile(path, {'o', 'l', 'd'});  // an earlier cabinet is replaced
    {
        quenlo::MediaCabinet cabinet(path, settings());
        cabinet.start();
        EXPECT_FALSE(fs::exists(path));
        cabinet.add(source("a.txt", a), "FileA");
        cabinet.add(source("b.txt", b), "FileB");
        cabinet.add(source("c.txt", c), "FileC");
        EXPECT_EQ(cabinet.fileCount(), 3);
        cabinet.finish();
        // Finishing is allowed once: a second finish must throw rather than rewrite the cabinet.
        EXPECT_THROW(cabinet.finish(), quenlo::CabinetFailure);
        cabinet.release();
    }
    Cabinet cab;
    ASSERT_TRUE(parse(readFile(path), cab));
    EXPECT_EQ(cab.folders.size(), 1u);
    EXPECT_EQ(cab.coffFiles, 44u);
    verifyBlocks(readFile(path), cab);
    expectReadersAgree(path, {{"FileA", a}, {"FileB", b}, {"FileC", c}}, scratch);
}

TEST_F(MediaCabinetTest, LongPathsNeedNoFixedBuffers) {
    std::string deep = scratch.path().string();
    // Twelve segments of one slash and 40 letters add 492 characters to the scratch path, which
    // takes the source path past the 500 asserted below.
    for (int i = 0; i < 12; ++i) deep += "/" + std::string(40, static_cast<char>('a' + i));
    fs::create_directories(deep);
    const std::string longSource = deep + "/payload.bin", longCabinet = deep + "/media.cab";
    ASSERT_GT(longSource.size(), 500u);
    const Bytes data = makeData(70000, 4);
    writeFile(longSource, data);
    quenlo::MediaCabinet cabinet(longCabinet, settings());
    cabinet.start();
    cabinet.add(longSource, "Payload");
    cabinet.finish();
    cabinet.release();
    expectReadersAgree(longCabinet, {{"Payload", data}}, scratch);
}

// With no files, finish still writes a cabinet, and the expected size of that cabinet is fixed at
// 36 bytes.
TEST_F(MediaCabinetTest, NoFilesGiveTheEmptyCabinet) {
    quenlo::MediaCabinet cabinet(path, settings());
    cabinet.start();
    cabinet.finish();
    cabinet.release();
    EXPECT_EQ(readFile(path).size(), 36u);
    EXPECT_EQ(cabinet.fileCount(), 0);
}

TEST_F(MediaCabinetTest, FailuresNameTheFileAndTheCause) {
    quenlo::MediaCabinet cabinet(path, settings());
    // Adding before start is refused with its own message.
    EXPECT_THAT(failureOf([&] { cabinet.add(source("x", {1}), "X"); }), HasSubstr("was not started"));
    cabinet.start();
    const std::string missing = scratch.file("gone.dll");
    EXPECT_THAT(failureOf([&] { cabinet.add(missing, "Gone"); }),
                HasSubstr("Cannot add file '" + missing + "' to the cabinet: the source file could not be opened"));
    // A key of 256 bytes is one past the 255-byte limit the message names.
    EXPECT_THAT(failureOf([&] { cabinet.add(source("y", {1}), std::string(256, 'k')); }),
                HasSubstr("longer than 255 bytes"));
    // The refused adds leave the count at zero, and the next add shows the cabinet is still
    // usable.
    EXPECT_EQ(cabinet.fileCount(), 0);
    cabinet.add(source("z", makeData(100, 1)), "Z");  // still usable
    EXPECT_EQ(cabinet.fileCount(), 1);
    cabinet.finish();
    EXPECT_THAT(failureOf([&] { cabinet.add(source("w", {1}), "W"); }), HasSubstr("already finished"));
}

// The missing folder is only noticed at finish, so start and add succeed first.
TEST_F(MediaCabinetTest, UnwritablePathIsReportedAtFinish) {
    const std::string nowhere = scratch.file("no-such-dir/media.cab");
    quenlo::MediaCabinet cabinet(nowhere, settings());
    cabinet.start();
    cabinet.add(source("a", makeData(1000, 1)), "A");
    EXPECT_THAT(failureOf([&] { cabinet.finish(); }),
                HasSubstr("Cannot write the cabinet '" + nowhere + "': the cabinet file could not be created"));
    cabinet.release();
}

TEST_F(MediaCabinetTest, PayloadBeyondOneCabinetFailsClearly) {
    quenlo::MediaCabinet::Settings small = settings();
    small.maxCabinetSize = 100000;  // stands in for the real limit of 1000000000 bytes
    quenlo::MediaCabinet cabinet(path, small);
    cabinet.start();
    // 50000 accepted bytes plus 200000 more exceed the 100000-byte limit, so the second add is
    // refused.
    cabinet.add(source("a", makeData(50000, 1, Content::Random)), "A");
    const std::string big = source("b", makeData(200000, 2, Content::Random));
    EXPECT_THAT(failureOf([&] { cabinet.add(big, "B"); }),
                HasSubstr("Cannot add file '" + big + "' to the cabinet: the payload does not fit in one cabinet"));
    // Once an add has failed this way, finish fails too, and no cabinet file may appear at the
    // path.
    EXPECT_THROW(cabinet.finish(), quenlo::CabinetFailure);
    cabinet.release();
    EXPECT_FALSE(fs::exists(path)) << "a partial cabinet was written";
}

}  // namespace
