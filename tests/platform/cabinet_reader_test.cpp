// The cabinet reader against cabinets written by gcab (an independent writer) and by our
// own writer, and against damaged or hostile input.

#include "builder/media_cabinet.h"
#include "platform/cabinet_reader/cabinet_reader.h"
#include "tests/cab/cab_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace cabtest;
using platform::cabinet::CabinetReader;
using platform::cabinet::CabinetReadError;
namespace fs = std::filesystem;
using testing::HasSubstr;

// Each test gets a fresh ScratchDir. ourCabinet writes to the same ours.cab path on every call.
class CabinetReaderTest : public ::testing::Test {
protected:
    ScratchDir scratch;

    // Our writer, with arbitrary names in the cabinet.
    std::string ourCabinet(const std::vector<std::pair<std::string, Bytes>>& files) {
        quenlo::MediaCabinet::Settings settings;
        settings.tempDirectory = scratch.dir("tmp");
        const std::string path = scratch.file("ours.cab");
        quenlo::MediaCabinet cabinet(path, settings);
        cabinet.start();
        // Source files get numbered names, src0, src1 and so on, so that any name can be used
        // inside the cabinet, including ones that would be unsafe as paths.
        int n = 0;
        for (const auto& [name, data] : files) {
            const std::string source = scratch.file("src" + std::to_string(n++));
            writeFile(source, data);
            cabinet.add(source, name);
        }
        // The writer is driven in the order used here: start, one add per file, finish, then
        // release.
        cabinet.finish();
        cabinet.release();
        return path;
    }

    // Returns the message of a CabinetReadError. A normal return records a failure and yields an
    // empty string, which then fails the caller's matcher too. Other exception types are not
    // caught.
    template <typename Action>
    std::string errorOf(Action action) {
        try {
            action();
        } catch (const CabinetReadError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no CabinetReadError";
        return {};
    }
};

TEST_F(CabinetReaderTest, ReadsGcabCabinetsCompressedAndStored) {
    // The sizes 0, 17, 300000 and 70000 cover an empty file, a tiny one, and files that span
    // several of the format's 32 KiB data blocks. Random content is included so that compression
    // gains little.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"empty.bin", makeData(0, 1)},
        {"small.txt", makeData(17, 2, Content::Text)},
        {"big.bin", makeData(300000, 3, Content::Random)},
        {"sub/deeper/mixed.dat", makeData(70000, 4)},
    };
    const std::string tree = scratch.dir("tree");
    for (const auto& [name, data] : files) {
        fs::create_directories(fs::path(tree) / fs::path(name).parent_path());
        writeFile(tree + "/" + name, data);
    }
    // gcab compresses with -z and stores without it. The cabinets are named gcab-z.cab and
    // gcab.cab.
    for (const std::string flag : {"-z", ""}) {
        SCOPED_TRACE("gcab flag '" + flag + "'");
        const std::string cab = scratch.file("gcab" + flag + ".cab");
        std::string command = "cd " + quote(tree) + " && gcab -c " + flag + " " + quote(cab);
        for (const auto& f : files) command += " " + quote(f.first);
        ASSERT_EQ(run(command, scratch).status, 0);

        CabinetReader reader(cab);
        // Entries are checked by index below, in the order the files were named on gcab's command
        // line.
        ASSERT_EQ(reader.entries().size(), files.size());
        const std::string out = scratch.dir("out" + flag);
        for (std::size_t i = 0; i < files.size(); ++i) {
            // gcab stores the folder separator as the format's backslash.
            std::string expectedName = files[i].first;
            std::replace(expectedName.begin(), expectedName.end(), '/', '\\');
            EXPECT_EQ(reader.entries()[i].name, expectedName);
            EXPECT_EQ(reader.entries()[i].size, files[i].second.size());
            const std::string target = out + "/" + std::to_string(i);
            reader.extract(i, target);
            EXPECT_EQ(readFile(target), files[i].second) << files[i].first;
        }
        // extractAll turns the backslash names back into folders, which the nested mixed.dat path
        // confirms.
        const auto written = reader.extractAll(scratch.dir("all" + flag));
        ASSERT_EQ(written.size(), files.size());
        EXPECT_EQ(readFile(scratch.file("all" + flag + "/sub/deeper/mixed.dat")), files[3].second);
    }
}

TEST_F(CabinetReaderTest, DuplicateNamesStayApartByIndex) {
    const Bytes first = makeData(40000, 7), second = makeData(100, 8);
    // Two entries share the name Same but differ in size and content, so only the index tells them
    // apart.
    CabinetReader reader(ourCabinet({{"Same", first}, {"Other", makeData(5, 9)}, {"Same", second}}));
    ASSERT_EQ(reader.entries().size(), 3u);
    reader.extract(0, scratch.file("x0"));
    reader.extract(2, scratch.file("x2"));
    EXPECT_EQ(readFile(scratch.file("x0")), first);
    EXPECT_EQ(readFile(scratch.file("x2")), second);
    // Index 3 is one past the last entry.
    EXPECT_THAT(errorOf([&] { reader.extract(3, scratch.file("x3")); }), HasSubstr("no entry 3"));
}

TEST_F(CabinetReaderTest, EmptyCabinetHasNoEntries) {
    // What a flush without payload writes: valid, with no folders and no files.
    CabinetReader reader(ourCabinet({}));
    EXPECT_TRUE(reader.entries().empty());
    EXPECT_TRUE(reader.extractAll(scratch.dir("none")).empty());
}

TEST_F(CabinetReaderTest, NamesThatLeaveTheFolderAreRefusedBeforeWriting) {
    // The bad names are: a parent reference, an escape after descending, a rooted path, a
    // drive-relative name, and a name ending in a separator.
    for (const std::string bad : {"..\\evil", "a\\..\\..\\evil", "\\abs", "C:evil", "dir\\"}) {
        SCOPED_TRACE(bad);
        CabinetReader reader(ourCabinet({{"fine", makeData(10, 1)}, {bad, makeData(10, 2)}}));
        const std::string out = scratch.dir("safe");
        // The error names the bad entry. Because "fine" comes first yet out stays empty, every
        // name must be checked before any file is written.
        EXPECT_THAT(errorOf([&] { reader.extractAll(out); }), HasSubstr(bad));
        EXPECT_TRUE(isEmptyDir(out)) << "nothing is written when one name is bad";
        EXPECT_FALSE(fs::exists(scratch.path() / "evil"));
        // Clears the output and the cabinet so that the next iteration starts from nothing.
        fs::remove_all(out);
        fs::remove(scratch.file("ours.cab"));
    }
}

TEST_F(CabinetReaderTest, DamagedInputIsAnErrorNamingTheFile) {
    const std::string missing = scratch.file("missing.cab");
    // A missing file and a file of text that is not a cabinet must both name the path in the
    // error.
    EXPECT_THAT(errorOf([&] { CabinetReader r(missing); }), HasSubstr(missing));

    const std::string text = scratch.file("text.cab");
    writeFile(text, makeData(4000, 5, Content::Text));
    EXPECT_THAT(errorOf([&] { CabinetReader r(text); }), HasSubstr("text.cab"));

    // Data blocks cut off: the header still reads, the extraction fails and leaves no
    // partial file behind.
    const Bytes payload = makeData(200000, 6, Content::Random);
    const std::string good = ourCabinet({{"payload", payload}});
    Bytes bytes = readFile(good);
    // Keeps the first half. The header and file list at the front still parse, so the constructor
    // succeeds, but the data blocks are cut short.
    bytes.resize(bytes.size() / 2);
    const std::string cut = scratch.file("cut.cab");
    writeFile(cut, bytes);
    CabinetReader reader(cut);
    ASSERT_EQ(reader.entries().size(), 1u);
    const std::string target = scratch.file("payload.out");
    EXPECT_THAT(errorOf([&] { reader.extract(0, target); }), HasSubstr("payload"));
    // The failed extraction must not leave a partial file at the target.
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
