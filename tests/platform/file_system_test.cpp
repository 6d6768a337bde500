// The file layer with names beyond ASCII: what the callers hand in as UTF-8 is
// the name the system shows, on every OS (on Windows through the wide functions).
#include "platform/fileio/file_stamp.h"
#include "platform/fileio/system_file_io.h"
#include "platform/files/file_system.h"
#include "platform/tempdir/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace files = platform::files;
namespace fio = platform::fileio;

// "Ж ß € 😀": Cyrillic, Latin-1, a three-byte character and one beyond the basic plane.
const std::string kName = "\xD0\x96 \xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80";

// The names in `folder` as the system lists them, through the C++ library rather than our layer.
std::vector<std::string> listed(const std::string& folder) {
    // Goes through u8path and u8string so that names compare as UTF-8 bytes whatever the system's
    // narrow encoding is. The char8_t string is copied into a std::string byte by byte.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) {
        const auto name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        int error = 0;
        // An empty result means failure, with the error number left in error.
        m_root = files::makePrivateDirectory(platform::tempPath(), "quenlo-files-", error);
        ASSERT_FALSE(m_root.empty()) << files::describeError(error);
    }
    void TearDown() override {
        // Removes the whole tree and then checks it is really gone, so a removal that leaves
        // entries behind fails the test.
        files::removeTree(m_root);
        EXPECT_EQ(files::lookUp(m_root).kind, files::EntryKind::Missing);
    }
    // Joins names with the platform's separator, the way callers would.
    std::string path(const std::string& name) const { return m_root + files::kPathSeparator + name; }

    std::string m_root;
};

TEST_F(FileSystemTest, NamesBeyondAsciiSurviveEveryOperation) {
    const std::string folder = path(kName);
    // createDirectory returns 0 or an error number, so a second call on the same name reports
    // EEXIST rather than succeeding quietly.
    ASSERT_EQ(files::createDirectory(folder), 0);
    EXPECT_EQ(files::createDirectory(folder), EEXIST);
    // Exactly one entry exists, and its bytes equal kName, so the name was not re-encoded.
    EXPECT_EQ(listed(m_root), std::vector<std::string>{kName});

    const std::string log = folder + files::kPathSeparator + kName + ".log";
    {
        // The file sits in its own block, so it is closed before its size is looked up.
        files::AppendFile file;
        ASSERT_EQ(file.open(log), 0);
        ASSERT_TRUE(file.write("line\r\n", 6));
    }
    const files::Entry entry = files::lookUp(log);
    EXPECT_EQ(entry.kind, files::EntryKind::Regular);
    // Six bytes means "line\r\n" was written unchanged, with no newline translation.
    EXPECT_EQ(entry.size, 6u);
    EXPECT_EQ(files::checkReadable(log), 0);
    EXPECT_EQ(listed(folder), std::vector<std::string>{kName + ".log"});

    const std::string moved = path("moved-" + kName);
    EXPECT_EQ(files::createNewFile(moved), 0);
    // createNewFile only creates, so an existing name gives EEXIST.
    EXPECT_EQ(files::createNewFile(moved), EEXIST);
    // log moves onto the empty file made above, and the file already there is replaced rather than
    // causing a failure.
    EXPECT_EQ(files::replace(log, moved), 0) << "a file in the way is replaced";
    EXPECT_EQ(files::lookUp(moved).size, 6u);
    EXPECT_EQ(files::lookUp(log).kind, files::EntryKind::Missing);
    // The second path is built separately from the same parts, so sameEntry is tested on two equal
    // spellings, then on two different entries.
    EXPECT_TRUE(files::sameEntry(moved, m_root + files::kPathSeparator + "moved-" + kName));
    EXPECT_FALSE(files::sameEntry(moved, folder));
    EXPECT_EQ(files::lookUp(folder).kind, files::EntryKind::Directory);
    EXPECT_EQ(files::removeFile(moved), 0);
    EXPECT_NE(files::removeFile(moved), 0);
}

TEST_F(FileSystemTest, CabinetIoOpensReadsAndStampsSuchNames) {
    const std::string source = path(kName + ".bin");
    // m_root is the temporary folder here, which the prefix check on tempName below relies on.
    fio::SystemFileIo io(m_root);
    int err = 0;
    const fio::Handle written = io.open(source, fio::open_flag::WriteOnly | fio::open_flag::Create |
                                                    fio::open_flag::Binary,
                                        fio::permission::Read | fio::permission::Write, err);
    ASSERT_NE(written, fio::InvalidHandle) << err;
    ASSERT_EQ(io.write(written, "abcdef", 6, err), 6);
    ASSERT_EQ(io.close(written, err), 0);

    // The permission argument is 0 because nothing is created.
    const fio::Handle read = io.open(source, fio::open_flag::ReadOnly | fio::open_flag::Binary, 0, err);
    ASSERT_NE(read, fio::InvalidHandle) << err;
    char buffer[8] = {};
    // Whence 0 counts from the start. From offset 2, six bytes leave four, so the 8-byte buffer
    // gets a short read of 4, "cdef".
    EXPECT_EQ(io.seek(read, 2, 0, err), 2);
    EXPECT_EQ(io.read(read, buffer, sizeof buffer, err), 4);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    ASSERT_EQ(io.close(read, err), 0);

    fio::FileStamp stamp;
    EXPECT_TRUE(fio::readFileStamp(source, stamp, err)) << err;
    EXPECT_NE(stamp.date, 0);
    EXPECT_EQ(listed(m_root), std::vector<std::string>{kName + ".bin"});

    std::string temporary;
    ASSERT_TRUE(io.tempName(temporary, err)) << err;
    EXPECT_EQ(temporary.rfind(m_root, 0), 0u) << temporary << " is not in " << m_root;
    // tempName only picks a name and leaves no file there.
    EXPECT_EQ(files::lookUp(temporary).kind, files::EntryKind::Missing) << "the name is left for the caller";

    EXPECT_EQ(io.remove(source, err), 0);
    // A second removal fails with -1 and sets err to NotFound.
    EXPECT_EQ(io.remove(source, err), -1);
    EXPECT_EQ(err, fio::error_number::NotFound);
}

#ifdef _WIN32
// POSIX names are bytes and take any; Windows names are UTF-16, and bytes that are not
// UTF-8 would have to be guessed at.
TEST_F(FileSystemTest, TextThatIsNotUtf8IsRefusedNotMangled) {
    // A lone byte 0xE9 is not valid UTF-8, so the name must be refused instead of being converted
    // by guessing.
    const std::string latin1 = path("caf\xE9");
    EXPECT_NE(files::createDirectory(latin1), 0);
    // Nothing was created under any other name either.
    EXPECT_TRUE(listed(m_root).empty());
}
#endif

}  // namespace
