#pragma once

// A package as msitools sees it: msidump exports every table as IDT text and msiinfo lists
// the tables, so the tests judge the generated template through readers that share no code
// with the tool that wrote it.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenlo_test {

struct IdtColumn {
    std::string name;
    std::string type;  // IDT column type, e.g. "s72", "L255", "i2", "V0"
};

struct IdtTable {
    std::string name;
    std::vector<IdtColumn> columns;
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> rows;  // empty text is a null field

    const IdtColumn* column(const std::string& columnName) const;
    // Index of the column, or nullopt.
    std::optional<size_t> columnIndex(const std::string& columnName) const;
    // The value of `columnName` in `row`.
    const std::string& value(const std::vector<std::string>& row, const std::string& columnName) const;
};

struct MsiDump {
    std::map<std::string, IdtTable> tables;  // every real table, by name
    std::vector<std::string> listed;         // what `msiinfo tables` reports, in its order
};

// Throws std::runtime_error when a tool fails or its output cannot be read.
MsiDump dumpPackage(const std::string& msidump, const std::string& msiinfo, const std::string& package);

// Parses one exported table.
IdtTable parseIdt(const std::string& text);

// Type letter helpers for IDT column types.
bool isNullable(const std::string& type);
bool isInteger(const std::string& type);
bool isStream(const std::string& type);
int integerBytes(const std::string& type);  // 2 or 4, 0 for a non-integer

}  // namespace quenlo_test
