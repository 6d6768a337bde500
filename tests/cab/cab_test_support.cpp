/*
 * Provides the helpers the cabinet tests share: scratch directories, deterministic payloads, file
 * and shell-command I/O, and an independent reader of the cabinet layout. The reader works in two
 * steps. parse turns raw bytes into a Cabinet, checking where each section sits. verifyBlocks then
 * walks that Cabinet's folders to recheck each block's checksum and size and to inflate MSZIP
 * blocks. For a set, one SetState must be passed to verifyBlocks for each cabinet in order,
 * because it carries history and split-block bytes forward. expectReadersAgree runs the external
 * extractors through run and compares what they wrote with the expected files.
 */
#include "tests/cab/cab_test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace cabtest {

namespace fs = std::filesystem;

namespace {
// Reads little-endian values without range checks, so callers must keep at+1 (or at+3 for le32)
// inside b.
std::uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
}  // namespace

// Loops until create_directory reports that it made a new directory. The random value plus a
// process-wide atomic counter keeps names distinct between processes and between threads of one
// process.
ScratchDir::ScratchDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        m_path = base / ("quenlo-cabtest-" + std::to_string(random()) + "-" + std::to_string(counter++));
        if (fs::create_directory(m_path)) break;
    }
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(m_path, ec);  // best effort: a test's leftovers must not fail another
}

// create_directories succeeds when the directory already exists, so asking twice for the same name
// returns the same path without error.
std::string ScratchDir::dir(const std::string& name) const {
    fs::create_directories(m_path / name);
    return (m_path / name).string();
}

// Output depends only on size, seed and content, because mt19937 is seeded from seed. It is built
// in runs of 64 to 3063 bytes. In Mixed mode, each run is random bytes with a 1-in-5 chance and
// words otherwise. A word run may pass its run length by up to one word, since the inner loop
// checks only the total size, but the total never exceeds size.
Bytes makeData(std::size_t size, std::uint32_t seed, Content content) {
    static const char* const words[] = {"cabinet ",   "folder ",  "block ", "deflate ", "history ", "window ",
                                        "installer ", "package ", "\n",     "stream ",  "java ",    "class "};
    std::mt19937 rng(seed);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        // rng() % 5 is drawn only for Mixed, thanks to short-circuiting, so Text and Random
        // consume the generator differently.
        const bool random = content == Content::Random || (content == Content::Mixed && rng() % 5 == 0);
        const std::size_t run = std::min<std::size_t>(size - data.size(), 64 + rng() % 3000);
        for (std::size_t i = 0; i < run && data.size() < size;) {
            if (random) {
                data.push_back(static_cast<std::uint8_t>(rng()));
                ++i;
            } else {
                for (const char* w = words[rng() % 12]; *w && data.size() < size; ++w, ++i) data.push_back(*w);
            }
        }
    }
    return data;
}

// ASSERT_TRUE inside a void helper returns only from writeFile; the calling test carries on after
// the failure is recorded.
void writeFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened yields an empty vector, because the stream iterator starts at end.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool isEmptyDir(const std::string& path) { return fs::is_empty(path); }

#ifdef _WIN32
// Scratch paths hold no double quotes: cmd.exe needs nothing more.
std::string quote(const std::string& text) { return "\"" + text + "\""; }
#else
// Each single quote becomes '\'' (close, escaped quote, reopen); for example it's becomes
// 'it'\''s'.
std::string quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
#endif

// Both output streams go to a log file inside the scratch directory, which is read back and then
// deleted, so calls with the same scratch directory reuse one log name.
CommandResult run(const std::string& command, const ScratchDir& scratch) {
    const std::string log = scratch.file("command.log");
    CommandResult result;
    const int status = std::system((command + " >" + quote(log) + " 2>&1").c_str());
#ifdef _WIN32
    result.status = status;
#else
    // On POSIX, system returns a wait status: a normal exit gives the exit code, and death by a
    // signal becomes -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    {
        // Closed before the removal: Windows refuses to remove an open file.
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        result.output = text.str();
    }
    fs::remove(log);
    return result;
}

// XORs the data as little-endian 32-bit words, then XORs in the 1 to 3 leftover bytes packed with
// the first leftover byte highest; for example, leftovers 01 02 give a tail of 0x0102. The seed
// lets a second call continue from the first call's result.
std::uint32_t referenceChecksum(const std::uint8_t* data, std::size_t size, std::uint32_t seed) {
    std::uint32_t sum = seed;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4)
        sum ^= data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) | (static_cast<std::uint32_t>(data[i + 3]) << 24);
    std::uint32_t tail = 0;
    for (; i < size; ++i) tail = (tail << 8) | data[i];
    return sum ^ tail;
}

// Fields are read at fixed offsets of the 36-byte header. Flag bit 4 adds the reserve sizes, bits
// 1 and 2 add the previous and next cabinet and disk names, then come folder entries, file entries
// and the data blocks. Each section must start exactly where the previous one ended.
bool parse(const Bytes& b, Cabinet& c) {
    const auto fail = [&](const std::string& why) {
        ADD_FAILURE() << "malformed cabinet: " << why;
        return false;
    };
    if (b.size() < 36) return fail("shorter than a header");
    c.signature.assign(b.begin(), b.begin() + 4);
    c.cbCabinet = le32(b, 8);
    c.coffFiles = le32(b, 16);
    c.versionMinor = b[24];
    c.versionMajor = b[25];
    const std::uint16_t folderCount = le16(b, 26), fileCount = le16(b, 28);
    c.flags = le16(b, 30);
    c.setId = le16(b, 32);
    c.iCabinet = le16(b, 34);
    // The fields at offsets 4, 12 and 20 must be zero.
    if (le32(b, 4) != 0 || le32(b, 12) != 0 || le32(b, 20) != 0) return fail("reserved fields not zero");
    std::size_t at = 36;
    if (c.flags & 4) {
        c.headerReserve = le16(b, at);
        c.folderReserve = b[at + 2];
        c.dataReserve = b[at + 3];
        // Skips the 4 reserve-size bytes plus headerReserve bytes of per-cabinet reserve data.
        at += 4 + c.headerReserve;
    }
    // Stops at a NUL or at the end of the buffer, and always steps one byte further, past the
    // terminator.
    const auto readName = [&](std::string& out) {
        while (at < b.size() && b[at] != 0) out.push_back(static_cast<char>(b[at++]));
        ++at;
    };
    if (c.flags & 1) readName(c.prevCabinet), readName(c.prevDisk);
    if (c.flags & 2) readName(c.nextCabinet), readName(c.nextDisk);
    for (unsigned i = 0; i < folderCount; ++i) {
        if (at + 8 > b.size()) return fail("folder entries cut off");
        FolderRecord f;
        f.coffCabStart = le32(b, at);
        f.blockCount = le16(b, at + 4);
        f.type = le16(b, at + 6);
        // Each folder entry is 8 bytes followed by folderReserve reserve bytes.
        at += 8 + c.folderReserve;
        c.folders.push_back(f);
    }
    // Requires the file entries to start right after the folder entries, with no gap.
    if (at != c.coffFiles) return fail("coffFiles does not follow the folder entries");
    for (unsigned i = 0; i < fileCount; ++i) {
        if (at + 16 > b.size()) return fail("file entries cut off");
        FileRecord f;
        f.size = le32(b, at);
        f.offset = le32(b, at + 4);
        f.folder = le16(b, at + 8);
        f.date = le16(b, at + 10);
        f.time = le16(b, at + 12);
        f.attributes = le16(b, at + 14);
        at += 16;
        readName(f.name);
        c.files.push_back(f);
    }
    // Each folder's first block must sit right where the previous folder's blocks (or the file
    // names) ended.
    for (FolderRecord& f : c.folders) {
        if (f.coffCabStart != at) return fail("data blocks are not laid out folder after folder");
        for (unsigned i = 0; i < f.blockCount; ++i) {
            if (at + 8 + c.dataReserve > b.size()) return fail("block header cut off");
            BlockRecord r;
            r.csum = le32(b, at);
            r.compressed = le16(b, at + 4);
            r.uncompressed = le16(b, at + 6);
            // The payload follows the 8-byte block header and dataReserve reserve bytes.
            r.payloadOffset = at + 8 + c.dataReserve;
            at = r.payloadOffset + r.compressed;
            if (at > b.size()) return fail("block payload cut off");
            f.blocks.push_back(r);
        }
    }
    // The last block must end exactly at the end of the buffer, and cbCabinet must equal that
    // size.
    if (at != b.size()) return fail("bytes after the last block");
    if (c.cbCabinet != b.size()) return fail("cbCabinet differs from the file size");
    return true;
}

std::vector<Bytes> verifyBlocks(const Bytes& b, const Cabinet& c, SetState* set) {
    bool continues = false;  // the last folder goes on in the next cabinet
    // File folder values 0xFFFE and 0xFFFF mark a file running into the next cabinet, so this
    // cabinet's last folder continues.
    for (const FileRecord& f : c.files) continues |= f.folder == 0xFFFE || f.folder == 0xFFFF;
    EXPECT_TRUE(!continues || set) << "a continued folder outside a set";
    std::vector<Bytes> streams;
    for (std::size_t fi = 0; fi < c.folders.size(); ++fi) {
        const FolderRecord& folder = c.folders[fi];
        const bool lastFolder = fi + 1 == c.folders.size();
        Bytes stream;
        Bytes previous;  // the previous full block, the only history a block may use
        Bytes pending;   // the first part of a block split across cabinets
        // Only the first folder can be the continuation of the previous cabinet's folder, so only
        // it inherits the carried state.
        if (fi == 0 && set) {
            previous = set->history;
            pending = set->pending;
        }
        for (std::size_t bi = 0; bi < folder.blocks.size(); ++bi) {
            const BlockRecord& block = folder.blocks[bi];
            const std::uint8_t* own = b.data() + block.payloadOffset;
            const std::size_t headerAt = block.payloadOffset - 8 - c.dataReserve;
            // Checksums the payload with seed 0, then feeds that result as the seed for the 4 +
            // dataReserve header bytes from cbData onward. The stored csum field itself is
            // excluded.
            const std::uint32_t sum = referenceChecksum(b.data() + headerAt + 4, 4 + c.dataReserve,
                                                        referenceChecksum(own, block.compressed, 0));
            EXPECT_EQ(block.csum, sum) << "checksum of block " << bi << " of folder " << fi;
            // The part of a split block held over from the previous cabinet is put in front of
            // this cabinet's bytes. The checksum above covers only this cabinet's part.
            Bytes payload = std::move(pending);
            pending.clear();
            payload.insert(payload.end(), own, own + block.compressed);
            const bool lastBlock = bi + 1 == folder.blocks.size();
            // cbUncomp 0 marks the first half of a split block. It may appear only as the final
            // block of a cabinet that continues, and its bytes wait in pending.
            if (block.uncompressed == 0) {
                EXPECT_TRUE(lastBlock && lastFolder && continues) << "a split block that does not end the cabinet";
                pending = std::move(payload);
                continue;
            }
            // Every block must hold 32768 bytes except a folder's true last block. The last block
            // of a folder that goes on in the next cabinet must also be full.
            if (!(lastBlock && !(lastFolder && continues))) {
                EXPECT_EQ(block.uncompressed, 32768) << "non-final block " << bi << " of folder " << fi << " is short";
            }
            Bytes out(block.uncompressed);
            if (folder.type == 0) {
                EXPECT_EQ(payload.size(), block.uncompressed);
                out = payload;
            } else {
                EXPECT_LE(payload.size(), 32768u + 12u) << "block " << bi << " exceeds the MSZIP limit";
                EXPECT_TRUE(payload.size() >= 2 && payload[0] == 'C' && payload[1] == 'K') << "no CK in block " << bi;
                z_stream z{};
                EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
                if (!previous.empty()) {
                    // Raw deflate (window bits -15) after the CK signature, primed with the
                    // previous full block as a 32768-byte dictionary.
                    EXPECT_EQ(inflateSetDictionary(&z, previous.data(), 32768), Z_OK);
                }
                z.next_in = payload.data() + 2;
                z.avail_in = static_cast<uInt>(payload.size() - 2);
                // One byte beyond cbUncomp lets an oversized block show up as a larger total_out
                // instead of being cut off silently.
                Bytes scratch(block.uncompressed + 1);
                z.next_out = scratch.data();
                z.avail_out = static_cast<uInt>(scratch.size());
                const int result = inflate(&z, Z_FINISH);
                EXPECT_EQ(result, Z_STREAM_END)
                    << "block " << bi << " of folder " << fi << " does not end with a final deflate block";
                EXPECT_EQ(z.avail_in, 0u) << "bytes after the final deflate block in block " << bi;
                EXPECT_EQ(z.total_out, block.uncompressed) << "block " << bi << " inflates to another size";
                inflateEnd(&z);
                // Trimming and padding to cbUncomp keeps the stream's length right even when
                // inflation failed, so later blocks still line up.
                out.assign(scratch.begin(), scratch.begin() + std::min<std::size_t>(z.total_out, block.uncompressed));
                out.resize(block.uncompressed);
            }
            // Only a full 32768-byte block can serve as the next block's history; a short block
            // clears it.
            previous = block.uncompressed == 32768 ? out : Bytes{};
            stream.insert(stream.end(), out.begin(), out.end());
        }
        if (set && lastFolder) {
            // The state goes to the next cabinet only when this cabinet's last folder continues;
            // otherwise it resets.
            set->history = continues ? previous : Bytes{};
            set->pending = continues ? pending : Bytes{};
        }
        streams.push_back(std::move(stream));
    }
    // A cabinet with no folders carries nothing forward.
    if (set && c.folders.empty()) *set = SetState{};
    return streams;
}

void expectReadersAgree(const std::string& cabinetPath, const std::vector<std::pair<std::string, Bytes>>& expected,
                        const ScratchDir& scratch, bool gcabToo) {
#ifdef _WIN32
    // Windows' own cabinet reader (the system's FDI) checks every block while it extracts.
    // It is a windowed program, which the command processor would not wait for.
    static_cast<void>(gcabToo);
    // %D is the output directory and %F the cabinet; both placeholders are replaced below.
    std::vector<std::pair<std::string, std::string>> readers = {{"extrac32", "start /wait extrac32 /Y /E /L %D %F"}};
#else
    // cabextract -t tests every file's data without extracting it.
    const CommandResult tested = run("cabextract -t " + quote(cabinetPath), scratch);
    EXPECT_EQ(tested.status, 0) << tested.output;
    std::vector<std::pair<std::string, std::string>> readers = {{"cabextract", "cabextract -q -d %D %F"}};
    if (gcabToo) readers.push_back({"gcab", "gcab -x -C %D %F"});
#endif
    // The static counter gives each extraction its own directory, across calls that share one
    // scratch directory.
    static std::atomic<unsigned> round{0};
    for (const auto& [reader, pattern] : readers) {
        const std::string out = scratch.dir("out-" + reader + "-" + std::to_string(round++));
        std::string command = pattern;
        command.replace(command.find("%D"), 2, quote(out));
        command.replace(command.find("%F"), 2, quote(cabinetPath));
        const CommandResult extracted = run(command, scratch);
        EXPECT_EQ(extracted.status, 0) << reader << ": " << extracted.output;
        std::size_t count = 0;
        // Counts only regular files at the top of the output directory, so a reader that wrote
        // extra files fails the count.
        for (const auto& entry : fs::directory_iterator(out)) count += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(count, expected.size()) << reader << " extracted another number of files";
        for (const auto& [name, data] : expected) {
            const std::string path = (fs::path(out) / name).string();
            EXPECT_TRUE(fs::exists(path)) << reader << " did not extract " << name;
            EXPECT_TRUE(readFile(path) == data) << reader << " extracted other bytes for " << name;
        }
        // Removed so a later call with the same scratch directory starts from an empty tree.
        fs::remove_all(out);
    }
}

}  // namespace cabtest
