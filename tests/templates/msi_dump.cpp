/*
 * Runs msidump and msiinfo over a package from inside a scratch folder that is removed afterwards,
 * then parses each exported IDT file into an IdtTable keyed by the table name its text gives, next
 * to the lines msiinfo lists. IDT text holds column names on the first line, types on the second,
 * the table name and its key columns on the third, and one tab-separated row per line after that.
 * Rows are read by name through columnIndex, and the type helpers judge a column from the first
 * letter and the digits of its IDT type.
 */
#include "tests/templates/msi_dump.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quenlo_test {

namespace fs = std::filesystem;

namespace {

// Removes the scratch folder however the dump ends.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device random;
        // The name differs between runs only in one random number; create_directories also makes
        // any missing parents.
        m_path = fs::temp_directory_path() / ("quenlo-msidump-" + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~ScratchDir() {
        std::error_code ignored;  // a left-over scratch folder must not fail the test
        fs::remove_all(m_path, ignored);
    }
    // Copies are deleted, since each copy's destructor would remove the same folder.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Wraps text in single quotes and writes each quote inside as '\'' (close, escaped quote, reopen),
// so a'b becomes 'a'\''b'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

void run(const std::string& command) {
    // A non-zero result, whether the shell could not start or the command exited with an error,
    // throws; ScratchDir's destructor still cleans up.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("command failed: " + command);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // An unopened stream throws here rather than giving empty text that would later parse as a
    // missing table.
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // Drops a trailing carriage return, so CRLF and LF text split alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Always gives at least one field: "" gives {""}, "a\t\tb" gives {"a", "", "b"} and "a\t" gives
// {"a", ""}; the last substr takes npos - start, which runs to the end of the line.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Summary information and the code page come out as IDT files too, but are no tables.
bool isPseudoTable(const std::string& name) { return name == "_SummaryInformation" || name == "_ForceCodepage"; }

}  // namespace

// Null when no column has this name.
const IdtColumn* IdtTable::column(const std::string& columnName) const {
    const auto index = columnIndex(columnName);
    return index ? &columns[*index] : nullptr;
}

// Linear search; with repeated names the first column wins.
std::optional<size_t> IdtTable::columnIndex(const std::string& columnName) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == columnName) return i;
    }
    return std::nullopt;
}

// Throws both for an unknown column and for a row too short to reach it, so callers never index
// past a row.
const std::string& IdtTable::value(const std::vector<std::string>& row, const std::string& columnName) const {
    const auto index = columnIndex(columnName);
    if (!index || *index >= row.size()) throw std::runtime_error("table " + name + " has no column " + columnName);
    return row[*index];
}

IdtTable parseIdt(const std::string& text) {
    const auto lines = splitLines(text);
    // Three header lines are required even by a table without rows.
    if (lines.size() < 3) throw std::runtime_error("IDT text has fewer than three header lines");
    const auto names = splitTabs(lines[0]);
    const auto types = splitTabs(lines[1]);
    // head is never empty, since splitTabs always returns at least one field, so front() below is
    // safe.
    auto head = splitTabs(lines[2]);
    if (names.size() != types.size()) throw std::runtime_error("IDT column names and types differ in number");

    IdtTable table;
    table.name = head.front();
    table.keys.assign(head.begin() + 1, head.end());
    for (size_t i = 0; i < names.size(); ++i) table.columns.push_back({names[i], types[i]});
    // Data rows begin at line index 3; the message counts them from 1, so i = 3 is reported as row
    // 1.
    for (size_t i = 3; i < lines.size(); ++i) {
        auto row = splitTabs(lines[i]);
        // A row of another width would shift values under the wrong column names.
        if (row.size() != names.size())
            throw std::runtime_error(table.name + ": row " + std::to_string(i - 2) + " has " +
                                     std::to_string(row.size()) + " fields");
        table.rows.push_back(std::move(row));
    }
    return table;
}

MsiDump dumpPackage(const std::string& msidump, const std::string& msiinfo, const std::string& package) {
    ScratchDir scratch;
    const fs::path dumpDir = scratch.path() / "tables";
    const fs::path listFile = scratch.path() / "tables.txt";
    fs::create_directories(dumpDir);
    // msidump writes one .idt file per table into dumpDir; its standard output is discarded.
    run(shellQuoted(msidump) + " -d " + shellQuoted(dumpDir.string()) + " " + shellQuoted(package) + " >/dev/null");
    run(shellQuoted(msiinfo) + " tables " + shellQuoted(package) + " >" + shellQuoted(listFile.string()));

    MsiDump dump;
    for (const auto& line : splitLines(readFile(listFile))) {
        if (!line.empty()) dump.listed.push_back(line);
    }
    // Other files and the two pseudo-tables are skipped; the map key comes from the third IDT
    // line, not from the file name.
    for (const auto& entry : fs::directory_iterator(dumpDir)) {
        if (entry.path().extension() != ".idt" || isPseudoTable(entry.path().stem().string())) continue;
        IdtTable table = parseIdt(readFile(entry.path()));
        // The name is copied first so the map key is never read from a table that has been moved
        // from.
        const std::string name = table.name;
        dump.tables.emplace(name, std::move(table));
    }
    return dump;
}

// An upper-case type letter marks a nullable column: "L255" is nullable, "s72" is not.
bool isNullable(const std::string& type) { return !type.empty() && std::isupper(static_cast<unsigned char>(type[0])); }

bool isInteger(const std::string& type) {
    return !type.empty() && std::tolower(static_cast<unsigned char>(type[0])) == 'i';
}

bool isStream(const std::string& type) {
    return !type.empty() && std::tolower(static_cast<unsigned char>(type[0])) == 'v';
}

// Reads the digits after the letter: "i2" gives 2 and "I4" gives 4; non-integer types such as
// "s72" give 0.
int integerBytes(const std::string& type) {
    if (!isInteger(type)) return 0;
    return std::atoi(type.c_str() + 1);
}

}  // namespace quenlo_test
