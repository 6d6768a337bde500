#pragma once
// Helpers for the cabinet tests: scratch folders, payload data, the external readers
// (cabextract, gcab) and an independent reader of the cabinet layout that checks the
// block rules the writer promises.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cabtest {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory, removed with its contents when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // A subdirectory, created.
    std::string dir(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

enum class Content { Text, Random, Mixed };
Bytes makeData(std::size_t size, std::uint32_t seed, Content content = Content::Mixed);
void writeFile(const std::string& path, const Bytes& data);
Bytes readFile(const std::string& path);
bool isEmptyDir(const std::string& path);

struct CommandResult {
    int status = -1;
    std::string output;
};
// Runs a shell command, capturing standard output and error.
CommandResult run(const std::string& command, const ScratchDir& scratch);
std::string quote(const std::string& text);

struct FileRecord {
    std::uint32_t size = 0, offset = 0;
    std::uint16_t folder = 0, date = 0, time = 0, attributes = 0;
    std::string name;
};
struct BlockRecord {
    std::uint32_t csum = 0;
    std::uint16_t compressed = 0, uncompressed = 0;
    std::size_t payloadOffset = 0;
};
struct FolderRecord {
    std::uint32_t coffCabStart = 0;
    std::uint16_t blockCount = 0, type = 0;
    std::vector<BlockRecord> blocks;
};
struct Cabinet {
    std::string signature;
    std::uint32_t cbCabinet = 0, coffFiles = 0;
    std::uint8_t versionMinor = 0, versionMajor = 0;
    std::uint16_t flags = 0, setId = 0, iCabinet = 0;
    std::uint16_t headerReserve = 0;
    std::uint8_t folderReserve = 0, dataReserve = 0;
    std::string prevCabinet, prevDisk, nextCabinet, nextDisk;
    std::vector<FolderRecord> folders;
    std::vector<FileRecord> files;
};

// Parses the layout; fails the current test (and returns false) on anything malformed.
bool parse(const Bytes& bytes, Cabinet& cabinet);

// What a folder continued across the cabinets of a set carries from one to the next:
// the last full block (history) and the first part of a block split across them.
struct SetState {
    Bytes history;
    Bytes pending;
};

// Checks every block of every folder: checksum, 32768 uncompressed bytes in all but a
// folder's last block, and for MSZIP that the block inflates on its own, given only
// the previous full block as history, to exactly cbUncomp bytes ending with a final
// deflate block. For the cabinets of a set, `set` carries a continued folder from one
// cabinet to the next. Returns each folder's uncompressed stream.
std::vector<Bytes> verifyBlocks(const Bytes& bytes, const Cabinet& cabinet, SetState* set = nullptr);

// The checksum as the format defines it, written independently of the writer's.
std::uint32_t referenceChecksum(const std::uint8_t* data, std::size_t size, std::uint32_t seed);

// cabextract -t passes, and cabextract and gcab both extract exactly `expected`
// (name -> contents). gcab is skipped for sets (`gcabToo` false).
void expectReadersAgree(const std::string& cabinetPath, const std::vector<std::pair<std::string, Bytes>>& expected,
                        const ScratchDir& scratch, bool gcabToo = true);

}  // namespace cabtest
