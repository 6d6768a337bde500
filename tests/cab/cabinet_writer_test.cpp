// Cabinets written by CabinetWriter, checked by an independent reader of the layout
// and block rules, and by cabextract and gcab.

#include "cab/cabinet_writer.h"
#include "platform/fileio/file_stamp.h"
#include "platform/fileio/system_file_io.h"
#include "tests/cab/cab_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

namespace {

using namespace cabtest;
namespace fs = std::filesystem;

// One file to put in the cabinet: its name inside the cabinet, its content and its compression
// type, Mszip unless set.
struct Source {
    std::string name;
    Bytes data;
    int type = cab::compression::Mszip;
};

class WriterTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    // Initialised from scratch, which is declared first and so is built first.
    std::string tempDir = scratch.dir("tmp");

    // Writes `sources` into one cabinet and returns its bytes; checks that the writer
    // leaves no temporary file behind.
    // Sources are written to disk unless `reuseSources` (their stamps then stay put).
    Bytes write(const std::vector<Source>& sources, unsigned threads = 2, cab::CabinetParameters params = {},
                bool reuseSources = false) {
        // Each call writes over the same out.cab, so a test that writes twice must take the bytes
        // from each return value.
        const std::string path = scratch.file("out.cab");
        params.cabinetPath = path;
        {
            // The nested scope destroys the writer and the file I/O before the temporary directory
            // is checked and the cabinet is read.
            platform::fileio::SystemFileIo io(tempDir);
            cab::CabinetHooks hooks;
            cab::CabinetError error;
            cab::WriterOptions options;
            options.threads = threads;
            auto writer = cab::CabinetWriter::create(error, params, io, options);
            EXPECT_TRUE(writer) << cab::describe(error);
            if (!writer) return {};
            for (const Source& s : sources) {
                const std::string sourcePath = scratch.file("src-" + s.name);
                // Sources keep their name-derived paths, so a reused source is the file a previous
                // call left on disk.
                if (!reuseSources) writeFile(sourcePath, s.data);
                EXPECT_TRUE(writer->addFile(sourcePath, s.name, false, s.type, hooks))
                    << cab::describe(writer->error());
            }
            // Only a successful flush leaves a complete cabinet at the path.
            EXPECT_TRUE(writer->flushCabinet(false, hooks)) << cab::describe(writer->error());
        }
        EXPECT_TRUE(isEmptyDir(tempDir)) << "temporary files left behind";
        return readFile(path);
    }

    // Name and content pairs, in the order added, for the external readers to compare against.
    static std::vector<std::pair<std::string, Bytes>> expected(const std::vector<Source>& sources) {
        std::vector<std::pair<std::string, Bytes>> out;
        for (const Source& s : sources) out.emplace_back(s.name, s.data);
        return out;
    }
};

// One round-trip case: its label names the gtest instance, and sizes gives one file per entry.
struct Case {
    const char* label;
    std::vector<std::size_t> sizes;
    Content content = Content::Mixed;
};

// Gives 300 sizes below 1000, spread out and including zero: i = 0 gives 0, i = 1 gives 919, i = 2
// gives 838.
std::vector<std::size_t> manySmallSizes() {
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 300; ++i) sizes.push_back((i * 7919) % 1000);
    return sizes;
}

class RoundTrip : public WriterTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RoundTrip, LayoutBlocksAndReadersAgree) {
    std::vector<Source> sources;
    Bytes stream;
    // Seeds differ per file so the files do not repeat each other, and stream collects all files
    // back to back as the folder must hold them.
    for (std::size_t i = 0; i < GetParam().sizes.size(); ++i) {
        sources.push_back(
            {"f" + std::to_string(i) + ".dat", makeData(GetParam().sizes[i], 77 + i, GetParam().content)});
        stream.insert(stream.end(), sources.back().data.begin(), sources.back().data.end());
    }
    const Bytes bytes = write(sources);
    Cabinet cab;
    ASSERT_TRUE(parse(bytes, cab));
    EXPECT_EQ(cab.signature, "MSCF");
    EXPECT_EQ(cab.versionMajor, 1);
    EXPECT_EQ(cab.versionMinor, 3);
    EXPECT_EQ(cab.flags, 0);
    // With no reserves the header is 36 bytes, as the empty-cabinet test shows, and the one folder
    // entry after it makes 44.
    EXPECT_EQ(cab.coffFiles, 44u);
    ASSERT_EQ(cab.folders.size(), 1u);
    EXPECT_EQ(cab.folders[0].type, 1);
    // Rounds up to whole 32768-byte blocks: 100000 bytes gives (100000 + 32767) / 32768 = 4
    // blocks, and an empty file gives none.
    EXPECT_EQ(cab.folders[0].blocks.size(), (stream.size() + 32767) / 32768);
    ASSERT_EQ(cab.files.size(), sources.size());
    // File offsets are positions in the folder's uncompressed stream, so each one is the sum of
    // the sizes before it.
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(cab.files[i].name, sources[i].name);
        EXPECT_EQ(cab.files[i].size, sources[i].data.size());
        EXPECT_EQ(cab.files[i].offset, offset);
        EXPECT_EQ(cab.files[i].folder, 0);
        offset += static_cast<std::uint32_t>(sources[i].data.size());
    }
    // The independent block check returns each folder's uncompressed stream, so the content is
    // compared here as well as by the external readers.
    const auto streams = verifyBlocks(bytes, cab);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0] == stream) << "the folder does not hold the files back to back";
    expectReadersAgree(scratch.file("out.cab"), expected(sources), scratch);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RoundTrip,
    ::testing::Values(Case{"EmptyFile", {0}}, Case{"OneByte", {1}}, Case{"JustUnderABlock", {32767}},
                      Case{"OneBlock", {32768}}, Case{"JustOverABlock", {32769}}, Case{"HundredThousand", {100000}},
                      Case{"SeveralMegabytes", {3'500'000}},
                      // Two blocks; the second file straddles the boundary.
                      Case{"Straddling", {20000, 20000, 5000}}, Case{"FullBlockThenFollower", {32768, 100}},
                      Case{"EmptyFilesBetween", {0, 5000, 0, 40000, 0}},
                      Case{"Incompressible", {100000, 32768, 7}, Content::Random}, Case{"ManySmall", manySmallSizes()}),
    [](const auto& info) { return std::string(info.param.label); });

// With nothing added there are no folders and no files, and the file-entry offset points to the
// end of the header.
TEST_F(WriterTest, EmptyCabinetIsTheHeaderAlone) {
    const Bytes bytes = write({});
    ASSERT_EQ(bytes.size(), 36u);
    Cabinet cab;
    ASSERT_TRUE(parse(bytes, cab));
    EXPECT_EQ(cab.signature, "MSCF");
    EXPECT_TRUE(cab.folders.empty());
    EXPECT_TRUE(cab.files.empty());
    EXPECT_EQ(cab.coffFiles, 36u);
}

TEST_F(WriterTest, OutputIsTheSameWhateverTheThreadCount) {
    std::vector<Source> sources;
    for (std::size_t i = 0; i < 40; ++i)
        sources.push_back({"s" + std::to_string(i), makeData(i * 9173 % 70000, 5 + i)});
    sources.push_back({"big", makeData(2'000'000, 99)});
    const Bytes single = write(sources, 1);
    // Reusing the sources keeps their timestamps, which the entries carry, so the three cabinets
    // can be compared byte for byte.
    const Bytes two = write(sources, 2, {}, true);
    const Bytes four = write(sources, 4, {}, true);
    ASSERT_FALSE(single.empty());
    EXPECT_TRUE(single == two);
    EXPECT_TRUE(single == four);
}

TEST_F(WriterTest, BlockAfterAFullBlockUsesItAsHistory) {
    const Bytes first = makeData(32768, 3, Content::Random);
    // The second file repeats the last 20000 bytes of the first, so it can only compress by
    // matching into the block before it.
    const Bytes second(first.end() - 20000, first.end());
    const Bytes bytes = write({{"a", first}, {"b", second}});
    Cabinet cab;
    ASSERT_TRUE(parse(bytes, cab));
    ASSERT_EQ(cab.folders.at(0).blocks.size(), 2u);
    // 20000 random bytes only shrink by referring back into the first block.
    EXPECT_LT(cab.folders[0].blocks[1].compressed, 200);
    verifyBlocks(bytes, cab);
}

TEST_F(WriterTest, CompressionTypeChangesStartNewFolders) {
    // The empty file c has the same type as b and so joins b's folder instead of opening one of
    // its own.
    std::vector<Source> sources = {{"a", makeData(50000, 1)},
                                   {"b", makeData(40000, 2), cab::compression::None},
                                   {"c", makeData(0, 3), cab::compression::None},
                                   {"d", makeData(70000, 4)}};
    const Bytes bytes = write(sources);
    Cabinet cab;
    ASSERT_TRUE(parse(bytes, cab));
    ASSERT_EQ(cab.folders.size(), 3u);
    EXPECT_EQ(cab.folders[0].type, 1);
    EXPECT_EQ(cab.folders[1].type, 0);
    EXPECT_EQ(cab.folders[2].type, 1);
    EXPECT_EQ(cab.files[1].folder, 1);
    EXPECT_EQ(cab.files[2].folder, 1);
    // Offsets count from the start of each folder: c follows b's 40000 bytes, and d starts a new
    // folder at 0.
    EXPECT_EQ(cab.files[2].offset, 40000u);
    EXPECT_EQ(cab.files[3].folder, 2);
    EXPECT_EQ(cab.files[3].offset, 0u);
    verifyBlocks(bytes, cab);
    expectReadersAgree(scratch.file("out.cab"), expected(sources), scratch);
}

TEST_F(WriterTest, FolderThresholdClosesFolders) {
    cab::CabinetParameters params;
    // Random content does not shrink, so a at 80000 bytes is well past 30000 however the folder
    // size is measured.
    params.folderThreshold = 30000;
    std::vector<Source> sources = {{"a", makeData(80000, 1, Content::Random)},
                                   {"b", makeData(100, 2)},
                                   {"c", makeData(60000, 3, Content::Random)}};
    const Bytes bytes = write(sources, 2, params);
    Cabinet cab;
    ASSERT_TRUE(parse(bytes, cab));
    // a fills folder 0 on its own; b then leaves folder 1 under the threshold, so c joins it.
    ASSERT_EQ(cab.folders.size(), 2u);
    EXPECT_EQ(cab.files[1].folder, 1);
    EXPECT_EQ(cab.files[2].folder, 1);
    verifyBlocks(bytes, cab);
    expectReadersAgree(scratch.file("out.cab"), expected(sources), scratch);
}

TEST_F(WriterTest, ReservesAreWrittenAndReadable) {
    cab::CabinetParameters params;
    params.headerReserve = 300;
    params.folderReserve = 10;
    params.dataReserve = 5;
    std::vector<Source> sources = {{"a", makeData(90000, 1)}, {"b", makeData(10, 2)}};
    const Bytes bytes = write(sources, 2, params);
    Cabinet cab;
    ASSERT_TRUE(parse(bytes, cab));
    // Setting any reserve changes the flags from 0, as the round trip expects, to 4.
    EXPECT_EQ(cab.flags, 4);
    EXPECT_EQ(cab.headerReserve, 300);
    EXPECT_EQ(cab.folderReserve, 10);
    EXPECT_EQ(cab.dataReserve, 5);
    verifyBlocks(bytes, cab);
    expectReadersAgree(scratch.file("out.cab"), expected(sources), scratch);
}

TEST_F(WriterTest, EntriesCarryStampAttributesAndExecuteBit) {
    const std::string plain = scratch.file("plain"), locked = scratch.file("locked");
    writeFile(plain, makeData(10, 1));
    writeFile(locked, makeData(10, 2));
    // 2021-06-15 10:20:30 local time.
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so these fields give 2021-06-15; tm_isdst -1
    // lets mktime decide daylight saving.
    when.tm_year = 121, when.tm_mon = 5, when.tm_mday = 15, when.tm_hour = 10, when.tm_min = 20, when.tm_sec = 30;
    when.tm_isdst = -1;
    const auto stamp = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&when)));
    fs::last_write_time(plain, stamp);
    // Removing every write permission is what sets the attribute bit the locked entry is checked
    // for.
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string path = scratch.file("out.cab");
    {
        platform::fileio::SystemFileIo io(tempDir);
        cab::CabinetHooks hooks;
        cab::CabinetError error;
        cab::CabinetParameters params;
        params.cabinetPath = path;
        auto writer = cab::CabinetWriter::create(error, params, io);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->addFile(plain, "plain", false, 1, hooks));
        ASSERT_TRUE(writer->addFile(locked, "locked", false, 1, hooks));
        // The same source added again under another name with the execute flag set, so only that
        // flag differs from plain.
        ASSERT_TRUE(writer->addFile(plain, "tool", true, 1, hooks));
        ASSERT_TRUE(writer->flushCabinet(false, hooks));
    }
    Cabinet cab;
    ASSERT_TRUE(parse(readFile(path), cab));
    ASSERT_EQ(cab.files.size(), 3u);
    // Packed DOS date: years since 1980 (41 for 2021) above bit 9, month above bit 5, day in the
    // low bits.
    EXPECT_EQ(cab.files[0].date, (41 << 9) | (6 << 5) | 15);
    // Packed DOS time keeps seconds in two-second units, so 30 seconds is stored as 15.
    EXPECT_EQ(cab.files[0].time, (10 << 11) | (20 << 5) | 15);
    // Against the plain entry's 0x20, read-only adds 0x01 and the execute flag adds 0x40.
    EXPECT_EQ(cab.files[0].attributes, 0x20);
    EXPECT_EQ(cab.files[1].attributes, 0x21);
    EXPECT_EQ(cab.files[2].attributes, 0x60);
    // Gives write permission back to the source file it was removed from.
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(WriterTest, NamesUpTo255BytesAreKeptLongerOnesRefused) {
    const std::string source = scratch.file("src");
    writeFile(source, makeData(100, 1));
    const std::string longest(255, 'n');
    const std::string path = scratch.file("out.cab");
    {
        platform::fileio::SystemFileIo io(tempDir);
        cab::CabinetHooks hooks;
        cab::CabinetError error;
        cab::CabinetParameters params;
        params.cabinetPath = path;
        auto writer = cab::CabinetWriter::create(error, params, io);
        ASSERT_TRUE(writer);
        // A 256-byte name, an empty name and a name with an embedded NUL are each refused with the
        // same error code and errno.
        for (const std::string& bad : {std::string(256, 'n'), std::string(), std::string("a\0b", 3)}) {
            EXPECT_FALSE(writer->addFile(source, bad, false, 1, hooks));
            EXPECT_EQ(writer->error().code, 1);
            EXPECT_EQ(writer->error().errnoValue, 22);
        }
        // A 255-byte name is accepted after the refusals, so a refused addFile leaves the writer
        // usable.
        ASSERT_TRUE(writer->addFile(source, longest, false, 1, hooks));
        ASSERT_TRUE(writer->flushCabinet(false, hooks));
    }
#ifdef _WIN32
    // No Windows reader can write a 255-byte name below a folder within MAX_PATH:
    // the layout and the blocks are checked here instead.
    const Bytes bytes = readFile(path);
    Cabinet cabinet;
    ASSERT_TRUE(parse(bytes, cabinet));
    ASSERT_EQ(cabinet.files.size(), 1u);
    EXPECT_EQ(cabinet.files[0].name, longest);
    const auto streams = verifyBlocks(bytes, cabinet);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0] == readFile(source));
#else
    // Elsewhere the external readers must extract the 255-byte name with the same content.
    expectReadersAgree(path, {{longest, readFile(source)}}, scratch);
#endif
}

}  // namespace
