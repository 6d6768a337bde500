/*
 * Reads cabinet archives through libmspack. The constructor opens the file once and records every
 * entry's name, length and UTF-8 flag. extract decompresses one entry by index, and extractAll
 * maps every name to a path under a folder and extracts the entries in order. State holds the
 * decompressor, the open cabinet and two vectors filled in the same loop, so files[i] and
 * entries[i] describe the same entry. The cabinet is closed in the destructor body, which runs
 * before State and its decompressor are destroyed. A header that describes an empty cabinet yields
 * a reader with no entries instead of an error.
 */
#include "platform/cabinet_reader/cabinet_reader.h"

#include <mspack.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform::cabinet {

namespace {

// Turns a libmspack result code into text for error messages; codes not listed give "unknown
// error".
const char* describe(int code) {
    switch (code) {
        case MSPACK_ERR_OK:
            return "no error";
        case MSPACK_ERR_ARGS:
            return "bad arguments";
        case MSPACK_ERR_OPEN:
            return "cannot open file";
        case MSPACK_ERR_READ:
            return "read error";
        case MSPACK_ERR_WRITE:
            return "write error";
        case MSPACK_ERR_SEEK:
            return "seek error";
        case MSPACK_ERR_NOMEMORY:
            return "out of memory";
        case MSPACK_ERR_SIGNATURE:
            return "not a cabinet";
        case MSPACK_ERR_DATAFORMAT:
            return "damaged cabinet";
        case MSPACK_ERR_CHECKSUM:
            return "checksum mismatch";
        case MSPACK_ERR_DECRUNCH:
            return "damaged compressed data";
        default:
            return "unknown error";
    }
}

// Lets unique_ptr destroy the decompressor when State goes away.
struct DecompressorDeleter {
    void operator()(mscab_decompressor* d) const { mspack_destroy_cab_decompressor(d); }
};
using Decompressor = std::unique_ptr<mscab_decompressor, DecompressorDeleter>;

// Splits a cabinet name at "\\" (and "/") into parts that stay inside a folder.
std::filesystem::path relativeFor(const std::string& name) {
    std::filesystem::path rel;
    std::string part;
    // Appends the collected part to rel and rejects empty, "." and ".." parts. An empty last part
    // after earlier parts means a trailing separator; any other empty part (a leading or doubled
    // separator, or an empty name) counts as leaving the folder.
    auto take = [&](bool last) {
        if (part.empty() || part == "." || part == "..") {
            if (part.empty() && last && !rel.empty()) {
                throw CabinetReadError("cabinet entry name ends with a separator: '" + name + "'");
            }
            throw CabinetReadError("cabinet entry name leaves the target folder: '" + name + "'");
        }
        rel /= part;
        part.clear();
    };
    // "a\\b.txt" gives a/b.txt, while "..\\x" and "\\x" throw, and so does a colon right after a
    // single first character, as in "C:x".
    for (char c : name) {
        if (c == '\\' || c == '/') {
            take(false);
        } else if (c == ':' && rel.empty() && part.size() == 1) {
            throw CabinetReadError("cabinet entry name leaves the target folder: '" + name + "'");
        } else {
            part += c;
        }
    }
    take(true);
    return rel;
}

// libmspack refuses a cabinet without folders, but our writer writes exactly that for a
// build without payload. Only the fixed header is looked at: signature, the format's
// version 1.3, no folders, no files, and a size field that matches the file.
bool headerSaysEmpty(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // 36 bytes cover every header field checked below; a shorter file fails the got check.
    unsigned char h[36] = {};
    const std::size_t got = std::fread(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
    // A failing ftell yields -1, which the size >= 0 test rejects.
    const long size = std::ftell(f);
    std::fclose(f);
    // Little-endian reads: bytes 0x34 0x12 at `at` give 0x1234, and u32 joins two such halves.
    auto u16 = [&](int at) { return static_cast<unsigned>(h[at] | (h[at + 1] << 8)); };
    auto u32 = [&](int at) {
        return static_cast<unsigned long>(u16(at)) | (static_cast<unsigned long>(u16(at + 2)) << 16);
    };
    return got == sizeof h && h[0] == 'M' && h[1] == 'S' && h[2] == 'C' && h[3] == 'F' && h[24] == 3 && h[25] == 1 &&
           u16(26) == 0 && u16(28) == 0 && size >= 0 && u32(8) == static_cast<unsigned long>(size);
}

}  // namespace

struct CabinetReader::State {
    std::string path;
    Decompressor decompressor;
    mscabd_cabinet* cabinet = nullptr;  // owned by `decompressor`, closed in ~CabinetReader
    std::vector<mscabd_file*> files;
    std::vector<CabinetEntry> entries;
};

CabinetReader::CabinetReader(const std::string& path) : m_state(std::make_unique<State>()) {
    m_state->path = path;
    m_state->decompressor.reset(mspack_create_cab_decompressor(nullptr));
    if (!m_state->decompressor) {
        throw CabinetReadError("cannot create the cabinet decompressor");
    }
    auto* d = m_state->decompressor.get();
    // A cabinet that claims folders or files it does not have is damaged input, not a
    // reason to guess: keep libmspack's strict checking (the default).
    // libmspack keeps the name pointer for later extractions: hand it our own copy.
    m_state->cabinet = d->open(d, m_state->path.c_str());
    if (!m_state->cabinet) {
        // Leaves cabinet null and both vectors empty, so entries() is empty, extract throws for
        // every index and the destructor closes nothing.
        if (headerSaysEmpty(path)) return;
        throw CabinetReadError("cannot read cabinet '" + path + "': " + describe(d->last_error(d)));
    }
    // Walks libmspack's linked list in cabinet order; a null filename is recorded as an empty
    // name, which relativeFor later rejects.
    for (mscabd_file* f = m_state->cabinet->files; f; f = f->next) {
        m_state->files.push_back(f);
        m_state->entries.push_back(
            CabinetEntry{f->filename ? f->filename : "", f->length, (f->attribs & MSCAB_ATTRIB_UTF_NAME) != 0});
    }
}

CabinetReader::~CabinetReader() {
    if (m_state && m_state->cabinet) {
        auto* d = m_state->decompressor.get();
        d->close(d, m_state->cabinet);
    }
}

const std::string& CabinetReader::path() const { return m_state->path; }

const std::vector<CabinetEntry>& CabinetReader::entries() const { return m_state->entries; }

void CabinetReader::extract(std::size_t index, const std::string& destination) const {
    if (index >= m_state->files.size()) {
        throw CabinetReadError("cabinet '" + m_state->path + "' has no entry " + std::to_string(index));
    }
    auto* d = m_state->decompressor.get();
    int rc = d->extract(d, m_state->files[index], destination.c_str());
    if (rc != MSPACK_ERR_OK) {
        std::error_code ignored;  // the failure below is what the caller needs to hear about
        // Deletes any partial output libmspack left at the destination.
        std::filesystem::remove(destination, ignored);
        throw CabinetReadError("cannot extract '" + m_state->entries[index].name + "' from cabinet '" + m_state->path +
                               "' to '" + destination + "': " + describe(rc));
    }
}

// Every name passes through relativeFor before anything is written, so a bad name throws with the
// folder untouched. A later extraction failure throws with the earlier files already in place, and
// the returned paths follow entry order.
std::vector<std::string> CabinetReader::extractAll(const std::string& folder) const {
    std::vector<std::filesystem::path> targets;
    targets.reserve(m_state->entries.size());
    for (const auto& entry : m_state->entries) {
        targets.push_back(std::filesystem::path(folder) / relativeFor(entry.name));
    }
    std::vector<std::string> written;
    written.reserve(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::error_code ec;
        // Parent folders are made per entry, so a name like "a\\b\\c.txt" gets folder a/b first.
        std::filesystem::create_directories(targets[i].parent_path(), ec);
        if (ec) {
            throw CabinetReadError("cannot create folder '" + targets[i].parent_path().string() + "': " + ec.message());
        }
        extract(i, targets[i].string());
        written.push_back(targets[i].string());
    }
    return written;
}

}  // namespace platform::cabinet
