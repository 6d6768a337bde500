// Cabinet sets: a writer whose cabinets fill up continues in the next one, marking
// files that run across cabinets. cabextract reads the sets.

#include "cab/cabinet_writer.h"
#include "platform/fileio/system_file_io.h"
#include "tests/cab/cab_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace cabtest;
namespace fs = std::filesystem;
// iFolder values of files that span cabinets, as the format defines them.
constexpr std::uint16_t kContinuedFromPrev = 0xFFFD;
constexpr std::uint16_t kContinuedToNext = 0xFFFE;
constexpr std::uint16_t kPrevAndNext = 0xFFFF;

// Names the cabinets of a set "set-1.cab", "set-2.cab", ...
class SetHooks final : public cab::CabinetHooks {
public:
    // Starts with the first cabinet's name, matching params.cabinetName, so index i holds the name
    // of cabinet number i.
    std::vector<std::string> names{"set-1.cab"};
    std::int32_t takenAfterEach = 0;
    bool refuse = false;
    // cabinetNumber counts from 0 while names count from 1: number 1 becomes "set-2.cab" on "disk
    // 2". Returning false refuses to continue the set.
    bool nextCabinet(cab::CabinetParameters& next, std::uint32_t) override {
        if (refuse) return false;
        ++next.cabinetNumber;
        next.cabinetName = "set-" + std::to_string(next.cabinetNumber + 1) + ".cab";
        next.diskName = "disk " + std::to_string(next.cabinetNumber + 1);
        names.push_back(next.cabinetName);
        return true;
    }
    std::int32_t status(cab::StatusKind kind, std::uint32_t, std::uint32_t) override {
        // The value returned for CabinetWritten is expected to shrink the limit of each following
        // cabinet by that many bytes, as checkSet checks.
        return kind == cab::StatusKind::CabinetWritten ? takenAfterEach : 0;
    }
};

struct Source {
    std::string name;
    Bytes data;
};

class SplitTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string tempDir = scratch.dir("tmp");
    std::string setDir = scratch.dir("set");
    platform::fileio::SystemFileIo io{tempDir};
    cab::CabinetParameters params;

    SplitTest() {
        // The trailing separator puts the set inside setDir, where checkSet reads each cabinet by
        // name.
        params.cabinetPath = setDir + "/";
        params.cabinetName = "set-1.cab";
        params.diskName = "disk 1";
        params.setId = 4242;
    }
    void TearDown() override { EXPECT_TRUE(isEmptyDir(tempDir)) << "temporary files left behind"; }

    // Adds every source and flushes; true when all of it succeeded.
    bool writeSet(const std::vector<Source>& sources, cab::CabinetHooks& hooks, cab::CabinetError* failure = nullptr) {
        cab::CabinetError error;
        auto writer = cab::CabinetWriter::create(error, params, io);
        EXPECT_TRUE(writer) << cab::describe(error);
        if (!writer) return false;
        for (const Source& s : sources) {
            const std::string path = scratch.file("src-" + s.name);
            writeFile(path, s.data);
            // Every source uses MSZIP. The first failure is copied into *failure before returning
            // false.
            if (!writer->addFile(path, s.name, false, cab::compression::Mszip, hooks)) {
                if (failure) *failure = writer->error();
                return false;
            }
        }
        const bool flushed = writer->flushCabinet(false, hooks);
        if (!flushed && failure) *failure = writer->error();
        return flushed;
    }

    // Checks the chain of cabinets and the blocks of every folder, with history carried
    // into a folder that continues from the previous cabinet. Returns the parsed set.
    std::vector<Cabinet> checkSet(const std::vector<std::string>& names, std::uint64_t maxSize,
                                  std::int32_t takenAfterEach = 0) {
        std::vector<Cabinet> set;
        SetState carried;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Bytes bytes = readFile(setDir + "/" + names[i]);
            Cabinet cab;
            EXPECT_TRUE(parse(bytes, cab)) << names[i];
            // Cabinet i may be i × takenAfterEach smaller than the limit; for example, 120000 with
            // 20000 allows 120000, 100000 and 80000.
            EXPECT_LE(bytes.size(), maxSize - i * takenAfterEach) << names[i] << " is larger than allowed";
            EXPECT_EQ(cab.signature, "MSCF");
            EXPECT_EQ(cab.iCabinet, i);
            EXPECT_EQ(cab.setId, 4242);
            // Only cabinets after the first name a previous cabinet, and only cabinets before the
            // last name a next one.
            EXPECT_EQ((cab.flags & 1) != 0, i > 0);
            EXPECT_EQ((cab.flags & 2) != 0, i + 1 < names.size());
            if (i > 0) {
                EXPECT_EQ(cab.prevCabinet, names[i - 1]);
                EXPECT_EQ(cab.prevDisk, "disk " + std::to_string(i));
            }
            if (i + 1 < names.size()) {
                EXPECT_EQ(cab.nextCabinet, names[i + 1]);
                EXPECT_EQ(cab.nextDisk, "disk " + std::to_string(i + 2));
            }
            // The same carried state must pass through the cabinets in order, or a continued
            // folder would lose its history and pending bytes.
            verifyBlocks(bytes, cab, &carried);
            set.push_back(std::move(cab));
        }
        return set;
    }

    std::vector<std::pair<std::string, Bytes>> expected(const std::vector<Source>& sources) {
        std::vector<std::pair<std::string, Bytes>> out;
        for (const Source& s : sources) out.emplace_back(s.name, s.data);
        return out;
    }
};

struct SetCase {
    const char* label;
    std::vector<std::pair<std::size_t, Content>> files;
    std::uint32_t maxSize;
};

class SetRoundTrip : public SplitTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetRoundTrip, CabextractReadsTheWholeSet) {
    std::vector<Source> sources;
    std::uint32_t seed = 1;
    // Seeds start at 1 and name the files file1, file2, …, so each file differs in content.
    for (const auto& [size, content] : GetParam().files)
        sources.push_back({"file" + std::to_string(seed), makeData(size, seed++, content)});
    params.maxCabinetSize = GetParam().maxSize;
    SetHooks hooks;
    ASSERT_TRUE(writeSet(sources, hooks));
    ASSERT_GT(hooks.names.size(), 1u) << "the limit did not split the payload";
    const std::vector<Cabinet> set = checkSet(hooks.names, GetParam().maxSize);
    // gcab is not run on sets.
    expectReadersAgree(setDir + "/" + hooks.names.front(), expected(sources), scratch, false);
    // Every cabinet of the set lists the files whose data it holds, once each.
    for (const Cabinet& cab : set) EXPECT_FALSE(cab.files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SetRoundTrip,
    ::testing::Values(
        // A large incompressible file runs through several cabinets (0xFFFF marks).
        SetCase{"SpanningSeveral",
                {{150000, Content::Mixed},
                 {0, Content::Text},
                 {5000, Content::Text},
                 {400000, Content::Random},
                 {70000, Content::Text},
                 {1, Content::Text},
                 {20000, Content::Random},
                 {0, Content::Text}},
                100000},
        // A file that begins inside the block split across the first cut and runs
        // through several more cabinets.
        SetCase{"StartsInTheSplitBlock", {{100000, Content::Random}, {400000, Content::Random}}, 100000},
        // Files that end exactly on block boundaries: cuts fall between files.
        SetCase{"AlignedFiles",
                {{32768, Content::Random},
                 {32768, Content::Random},
                 {65536, Content::Random},
                 {32768, Content::Random},
                 {32768, Content::Random},
                 {0, Content::Random},
                 {32768, Content::Random}},
                80000},
        // Entries of empty files after the last block overflow the cabinet: they go on
        // in a folder without blocks.
        SetCase{"TrailingEmptyFiles",
                [] {
                    // One full random block followed by 399 empty files, whose entries alone
                    // overflow the 40000 limit.
                    std::vector<std::pair<std::size_t, Content>> files{{32768, Content::Random}};
                    files.resize(400, {0, Content::Text});
                    return files;
                }(),
                40000},
        // Many small compressible files with a tight limit.
        SetCase{"ManySmall",
                [] {
                    std::vector<std::pair<std::size_t, Content>> files;
                    // Sizes spread over 0 to 2999; for example, i = 1 gives 2654435761 % 3000 =
                    // 2761.
                    for (std::size_t i = 0; i < 200; ++i) files.emplace_back(i * 2654435761u % 3000, Content::Mixed);
                    return files;
                }(),
                50000}),
    [](const auto& info) { return std::string(info.param.label); });

// With 300000 random bytes and an 80000 limit, the huge file crosses at least three cuts, so the
// first, middle and last cabinets each carry a different mark. Every cabinet lists it last at
// offset 10000, after small in the folder.
TEST_F(SplitTest, SpanningFilesCarryAllThreeMarks) {
    params.maxCabinetSize = 80000;
    SetHooks hooks;
    const std::vector<Source> sources = {{"small", makeData(10000, 1)}, {"huge", makeData(300000, 2, Content::Random)}};
    ASSERT_TRUE(writeSet(sources, hooks));
    const std::vector<Cabinet> set = checkSet(hooks.names, 80000);
    ASSERT_GE(set.size(), 4u);
    EXPECT_EQ(set.front().files.back().folder, kContinuedToNext);
    EXPECT_EQ(set[1].files.front().folder, kPrevAndNext);
    EXPECT_EQ(set.back().files.front().folder, kContinuedFromPrev);
    for (const Cabinet& cab : set) {
        EXPECT_EQ(cab.files.back().name, "huge");
        EXPECT_EQ(cab.files.back().size, 300000u);
        EXPECT_EQ(cab.files.back().offset, 10000u) << "offsets count from the start of the continued folder";
    }
    expectReadersAgree(setDir + "/set-1.cab", expected(sources), scratch, false);
}

// Six single-block files under a 70000 limit make every cut fall between files, so nothing is
// marked and each cabinet's first file starts at offset 0.
TEST_F(SplitTest, CutsBetweenFilesStartFreshFolders) {
    params.maxCabinetSize = 70000;
    SetHooks hooks;
    std::vector<Source> sources;
    for (int i = 0; i < 6; ++i) sources.push_back({"a" + std::to_string(i), makeData(32768, 10 + i, Content::Random)});
    ASSERT_TRUE(writeSet(sources, hooks));
    const std::vector<Cabinet> set = checkSet(hooks.names, 70000);
    for (const Cabinet& cab : set) {
        for (const FileRecord& f : cab.files) {
            EXPECT_LT(f.folder, kContinuedFromPrev) << f.name << " is marked though no file spans a cut";
            EXPECT_EQ(f.offset % 32768, 0u);
        }
        EXPECT_EQ(cab.files.front().offset, 0u) << "a fresh folder starts at offset 0";
    }
    expectReadersAgree(setDir + "/set-1.cab", expected(sources), scratch, false);
}

TEST_F(SplitTest, ExplicitNextCabinetLinksTheSet) {
    SetHooks hooks;
    cab::CabinetError error;
    {
        auto writer = cab::CabinetWriter::create(error, params, io);
        ASSERT_TRUE(writer);
        const std::vector<Source> sources = {
            {"a", makeData(50000, 1)}, {"b", makeData(3000, 2)}, {"c", makeData(9000, 3)}};
        for (std::size_t i = 0; i < sources.size(); ++i) {
            writeFile(scratch.file(sources[i].name), sources[i].data);
            ASSERT_TRUE(writer->addFile(scratch.file(sources[i].name), sources[i].name, false, 1, hooks));
            if (i == 1) {
                // Asking for a next cabinet after the second file ends the first cabinet there,
                // without a size limit forcing it.
                ASSERT_TRUE(writer->flushCabinet(true, hooks));
            }
        }
        ASSERT_TRUE(writer->flushCabinet(false, hooks));
        ASSERT_EQ(hooks.names.size(), 2u);
        // The limit 2147483647 leaves checkSet's size check effectively off.
        const std::vector<Cabinet> set = checkSet(hooks.names, 2147483647);
        EXPECT_EQ(set[0].files.size(), 2u);
        EXPECT_EQ(set[1].files.size(), 1u);
        expectReadersAgree(setDir + "/set-1.cab", expected(sources), scratch, false);
    }
}

TEST_F(SplitTest, StatusResultShrinksTheFollowingCabinets) {
    params.maxCabinetSize = 120000;
    SetHooks hooks;
    hooks.takenAfterEach = 20000;
    const std::vector<Source> sources = {{"r", makeData(200000, 5, Content::Random)}};
    ASSERT_TRUE(writeSet(sources, hooks));
    // Cabinet sizes are checked against 120000 minus 20000 for each earlier cabinet.
    checkSet(hooks.names, 120000, 20000);
    expectReadersAgree(setDir + "/set-1.cab", expected(sources), scratch, false);
}

TEST_F(SplitTest, FullCabinetWithoutAUsableNextOneFails) {
    params.maxCabinetSize = 60000;
    const std::vector<Source> sources = {{"r", makeData(200000, 5, Content::Random)}};
    struct Row {
        bool refuse;
        bool keepName;  // default hooks: the next cabinet would be this one again
        int code, errnoValue;
    } rows[] = {{true, false, 7, 0}, {false, true, 6, 17}};
    for (const Row& row : rows) {
        SetHooks naming;
        naming.refuse = row.refuse;
        cab::CabinetHooks unchanged;
        cab::CabinetError failure;
        EXPECT_FALSE(writeSet(sources, row.keepName ? unchanged : static_cast<cab::CabinetHooks&>(naming), &failure));
        EXPECT_EQ(failure.code, row.code);
        EXPECT_EQ(failure.errnoValue, row.errnoValue);
        EXPECT_FALSE(fs::exists(setDir + "/set-1.cab")) << "the first cabinet was written anyway";
    }
}

TEST_F(SplitTest, LimitBelowOneBlockFails) {
    params.maxCabinetSize = 20000;
    SetHooks hooks;
    cab::CabinetError failure;
    // A 20000 limit cannot hold one 32768-byte block of random data, which is expected to give
    // code 6 with 27.
    EXPECT_FALSE(writeSet({{"r", makeData(40000, 5, Content::Random)}}, hooks, &failure));
    EXPECT_EQ(failure.code, 6);
    EXPECT_EQ(failure.errnoValue, 27);
}

TEST_F(SplitTest, More65535FilesGoToTheNextCabinet) {
    const std::string empty = scratch.file("empty");
    writeFile(empty, {});
    SetHooks hooks;
    {
        cab::CabinetError error;
        auto writer = cab::CabinetWriter::create(error, params, io);
        ASSERT_TRUE(writer);
        // 65537 entries named 0 to 65536: the first cabinet takes 65535 of them, and the second
        // takes "65535" and "65536".
        for (unsigned i = 0; i < 65537; ++i) ASSERT_TRUE(writer->addFile(empty, std::to_string(i), false, 1, hooks));
        ASSERT_TRUE(writer->flushCabinet(false, hooks));
    }
    ASSERT_EQ(hooks.names.size(), 2u);
    const std::vector<Cabinet> set = checkSet(hooks.names, 2147483647);
    EXPECT_EQ(set[0].files.size(), 65535u);
    ASSERT_EQ(set[1].files.size(), 2u);
    EXPECT_EQ(set[1].files[1].name, "65536");
    const CommandResult tested = run("cabextract -t " + quote(setDir + "/set-1.cab"), scratch);
    // The output is cut to 2000 characters to keep the failure message short.
    EXPECT_EQ(tested.status, 0) << tested.output.substr(0, 2000);
}

}  // namespace
