/*
 * Finds a resource in a 64-bit ELF file by reading its header, then the section-name table it
 * points to, then each section header in turn, and returns the bytes of the section whose name
 * sectionName gives. Any failed read, malformed header or oversized section ends in nullopt.
 */
#include "platform/resources/resources.h"

#include <climits>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace platform::resources {

namespace {

// 16 << 20 is 16 MiB (16,777,216 bytes), the cap for the name table and the resource alike.
constexpr std::uint64_t kMaxSection = 16u << 20;  // a resource larger than this is not ours

template <typename T>
bool readAt(std::ifstream& in, std::uint64_t offset, T& out) {
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof out));
}

}  // namespace

std::string ownProgramPath() {
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink does not terminate its result, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return {};
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::optional<std::string> readResource(const std::string& programFile, const char* type, int id) {
    std::ifstream in(programFile, std::ios::binary);
    Elf64_Ehdr header;
    if (!in || !readAt(in, 0, header)) return std::nullopt;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx == SHN_UNDEF ||
        header.e_shstrndx >= header.e_shnum)
        return std::nullopt;

    Elf64_Shdr names;
    if (!readAt(in, header.e_shoff + std::uint64_t{header.e_shstrndx} * sizeof(Elf64_Shdr), names)) return std::nullopt;
    if (names.sh_size > kMaxSection) return std::nullopt;
    std::string nameTable(names.sh_size, '\0');
    in.seekg(static_cast<std::streamoff>(names.sh_offset));
    if (!in.read(nameTable.data(), static_cast<std::streamsize>(nameTable.size()))) return std::nullopt;

    const std::string wanted = sectionName(type, id);
    for (unsigned index = 0; index < header.e_shnum; ++index) {
        Elf64_Shdr section;
        if (!readAt(in, header.e_shoff + std::uint64_t{index} * sizeof(Elf64_Shdr), section)) return std::nullopt;
        if (section.sh_name >= nameTable.size()) continue;
        // c_str() puts a terminator after the table, so this comparison stops there even if the
        // last name has none.
        if (std::strcmp(nameTable.c_str() + section.sh_name, wanted.c_str()) != 0) continue;
        // The first section with the wanted name decides: if it has no file data or is too large,
        // later sections are not tried.
        if (section.sh_type == SHT_NOBITS || section.sh_size > kMaxSection) return std::nullopt;
        std::string bytes(section.sh_size, '\0');
        in.seekg(static_cast<std::streamoff>(section.sh_offset));
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

std::optional<std::string> readOwnResource(const char* type, int id) {
    const std::string self = ownProgramPath();
    if (self.empty()) return std::nullopt;
    return readResource(self, type, id);
}

std::optional<std::string> loadOwnString(int) { return std::nullopt; }  // no string tables in ELF files

}  // namespace platform::resources
