// The generated template, read back with msitools: the tables the builder writes into and the
// standard engine reads, their columns in the schema's order, the action sequences, and a
// _Validation table that describes every column.

#include "tests/templates/msi_dump.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using quenlo_test::IdtTable;
using quenlo_test::MsiDump;

// What a column must be for the builder (which writes by position) and the engine (which
// reads by the schema's names) to agree with the template.
enum class Kind { Text, Int2, Int4, Stream };
// A bool-based enum so the shape tables read NotNull or Nullable instead of bare true or false;
// test 682 compares it with isNullable.
enum Null : bool { NotNull = false, Nullable = true };

// One expected column: its exact name, the kind kindOf must derive from its IDT type, and whether
// that type is nullable.
struct ColumnShape {
    const char* name;
    Kind kind;
    Null null;
};

// keys lists the primary key columns in the order the IDT third line must give them.
struct TableShape {
    const char* name;
    std::vector<ColumnShape> columns;
    std::vector<const char*> keys;
};

// Parameter names in test output instead of raw bytes.
void PrintTo(const TableShape& shape, std::ostream* out) { *out << shape.name; }

// The five sequence tables share these columns.
std::vector<ColumnShape> sequenceColumns() {
    return {{"Action", Kind::Text, NotNull}, {"Condition", Kind::Text, Nullable}, {"Sequence", Kind::Int2, Nullable}};
}

// File and Media numbering and Java action types come from 32-bit callers' values, hence the
// 4-byte integers there.
const std::vector<TableShape>& tableShapes() {
    // Built once on first use and shared by the parameterized schema test and the table-set test
    // below.
    static const std::vector<TableShape> shapes = {
        {"Directory",
         {{"Directory", Kind::Text, NotNull},
          {"Directory_Parent", Kind::Text, Nullable},
          {"DefaultDir", Kind::Text, NotNull}},
         {"Directory"}},
        {"Component",
         {{"Component", Kind::Text, NotNull},
          {"ComponentId", Kind::Text, Nullable},
          {"Directory_", Kind::Text, NotNull},
          {"Attributes", Kind::Int2, NotNull},
          {"Condition", Kind::Text, Nullable},
          {"KeyPath", Kind::Text, Nullable}},
         {"Component"}},
        {"Feature",
         {{"Feature", Kind::Text, NotNull},
          {"Feature_Parent", Kind::Text, Nullable},
          {"Title", Kind::Text, Nullable},
          {"Description", Kind::Text, Nullable},
          {"Display", Kind::Int2, Nullable},
          {"Level", Kind::Int2, NotNull},
          {"Directory_", Kind::Text, Nullable},
          {"Attributes", Kind::Int2, NotNull}},
         {"Feature"}},
        {"FeatureComponents",
         {{"Feature_", Kind::Text, NotNull}, {"Component_", Kind::Text, NotNull}},
         {"Feature_", "Component_"}},
        {"CreateFolder",
         {{"Directory_", Kind::Text, NotNull}, {"Component_", Kind::Text, NotNull}},
         {"Directory_", "Component_"}},
        {"File",
         {{"File", Kind::Text, NotNull},
          {"Component_", Kind::Text, NotNull},
          {"FileName", Kind::Text, NotNull},
          {"FileSize", Kind::Int4, NotNull},
          {"Version", Kind::Text, Nullable},
          {"Language", Kind::Text, Nullable},
          {"Attributes", Kind::Int2, Nullable},
          {"Sequence", Kind::Int4, NotNull}},
         {"File"}},
        {"Media",
         {{"DiskId", Kind::Int2, NotNull},
          {"LastSequence", Kind::Int4, NotNull},
          {"DiskPrompt", Kind::Text, Nullable},
          {"Cabinet", Kind::Text, Nullable},
          {"VolumeLabel", Kind::Text, Nullable},
          {"Source", Kind::Text, Nullable}},
         {"DiskId"}},
        {"Property", {{"Property", Kind::Text, NotNull}, {"Value", Kind::Text, NotNull}}, {"Property"}},
        {"Shortcut",
         {{"Shortcut", Kind::Text, NotNull},
          {"Directory_", Kind::Text, NotNull},
          {"Name", Kind::Text, NotNull},
          {"Component_", Kind::Text, NotNull},
          {"Target", Kind::Text, NotNull},
          {"Arguments", Kind::Text, Nullable},
          {"Description", Kind::Text, Nullable},
          {"Hotkey", Kind::Int2, Nullable},
          {"Icon_", Kind::Text, Nullable},
          {"IconIndex", Kind::Int2, Nullable},
          {"ShowCmd", Kind::Int2, Nullable},
          {"WkDir", Kind::Text, Nullable}},
         {"Shortcut"}},
        {"Upgrade",
         {{"UpgradeCode", Kind::Text, NotNull},
          {"VersionMin", Kind::Text, Nullable},
          {"VersionMax", Kind::Text, Nullable},
          {"Language", Kind::Text, Nullable},
          {"Attributes", Kind::Int4, NotNull},
          {"Remove", Kind::Text, Nullable},
          {"ActionProperty", Kind::Text, NotNull}},
         {"UpgradeCode", "VersionMin", "VersionMax", "Language", "Attributes"}},
        {"Binary", {{"Name", Kind::Text, NotNull}, {"Data", Kind::Stream, NotNull}}, {"Name"}},
        {"Icon", {{"Name", Kind::Text, NotNull}, {"Data", Kind::Stream, NotNull}}, {"Name"}},
        {"CustomAction",
         {{"Action", Kind::Text, NotNull},
          {"Type", Kind::Int2, NotNull},
          {"Source", Kind::Text, Nullable},
          {"Target", Kind::Text, Nullable}},
         {"Action"}},
        {"JavaAction",
         {{"Action", Kind::Text, NotNull},
          {"Type", Kind::Int4, NotNull},
          {"Source", Kind::Text, NotNull},
          {"Target", Kind::Text, NotNull}},
         {"Action"}},
        {"RemoveFile",
         {{"FileKey", Kind::Text, NotNull},
          {"Component_", Kind::Text, NotNull},
          {"FileName", Kind::Text, Nullable},
          {"DirProperty", Kind::Text, NotNull},
          {"InstallMode", Kind::Int2, NotNull}},
         {"FileKey"}},
        {"Registry",
         {{"Registry", Kind::Text, NotNull},
          {"Root", Kind::Int2, NotNull},
          {"Key", Kind::Text, NotNull},
          {"Name", Kind::Text, Nullable},
          {"Value", Kind::Text, Nullable},
          {"Component_", Kind::Text, NotNull}},
         {"Registry"}},
        {"InstallExecuteSequence", sequenceColumns(), {"Action"}},
        {"InstallUISequence", sequenceColumns(), {"Action"}},
        {"AdminExecuteSequence", sequenceColumns(), {"Action"}},
        {"AdminUISequence", sequenceColumns(), {"Action"}},
        {"AdvtExecuteSequence", sequenceColumns(), {"Action"}},
        {"_Validation",
         {{"Table", Kind::Text, NotNull},
          {"Column", Kind::Text, NotNull},
          {"Nullable", Kind::Text, NotNull},
          {"MinValue", Kind::Int4, Nullable},
          {"MaxValue", Kind::Int4, Nullable},
          {"KeyTable", Kind::Text, Nullable},
          {"KeyColumn", Kind::Int2, Nullable},
          {"Category", Kind::Text, Nullable},
          {"Set", Kind::Text, Nullable},
          {"Description", Kind::Text, Nullable}},
         {"Table", "Column"}},
    };
    return shapes;
}

// The stream check comes first; then a byte count of 2 or 4 picks an integer kind and anything
// else is Text: "V0" gives Stream, "i4" Int4, "s72" Text.
Kind kindOf(const std::string& type) {
    if (quenlo_test::isStream(type)) return Kind::Stream;
    switch (quenlo_test::integerBytes(type)) {
        case 2:
            return Kind::Int2;
        case 4:
            return Kind::Int4;
        default:
            return Kind::Text;
    }
}

// The package is dumped once per test program, on the first call; if dumpPackage throws, the
// static stays uninitialized and the next call tries again.
const MsiDump& templateDump() {
    static const MsiDump dump = quenlo_test::dumpPackage(QUENLO_MSIDUMP, QUENLO_MSIINFO, QUENLO_TEMPLATE_MSI);
    return dump;
}

// Null for an unknown name; a returned pointer stays valid for the whole program, since the dump
// is static.
const IdtTable* findTable(const std::string& name) {
    const auto& tables = templateDump().tables;
    const auto it = tables.find(name);
    return it == tables.end() ? nullptr : &it->second;
}

// --- tables and columns ---------------------------------------------------------------

class TemplateTable : public ::testing::TestWithParam<TableShape> {};

// The column count is asserted before the loop so that indexing by the expected shape never runs
// past the actual columns.
TEST_P(TemplateTable, HasTheSchemaColumnsInOrder) {
    const TableShape& shape = GetParam();
    const IdtTable* table = findTable(shape.name);
    ASSERT_NE(table, nullptr) << "template lacks table " << shape.name;
    ASSERT_EQ(table->columns.size(), shape.columns.size()) << shape.name;
    for (size_t i = 0; i < shape.columns.size(); ++i) {
        const auto& actual = table->columns[i];
        const auto& expected = shape.columns[i];
        SCOPED_TRACE(std::string(shape.name) + "." + expected.name);
        // Positions are reported from 1.
        EXPECT_EQ(actual.name, expected.name) << "column " << i + 1;
        EXPECT_EQ(kindOf(actual.type), expected.kind) << "type " << actual.type;
        EXPECT_EQ(quenlo_test::isNullable(actual.type), expected.null == Nullable) << "type " << actual.type;
    }
    // Key names must match in count and in order.
    EXPECT_EQ(table->keys, std::vector<std::string>(shape.keys.begin(), shape.keys.end()));
}

// Underscores are stripped from test names, so _Validation runs as Validation; the other names are
// letters only already.
INSTANTIATE_TEST_SUITE_P(Schema, TemplateTable, ::testing::ValuesIn(tableShapes()), [](const auto& info) {
    std::string name = info.param.name;
    name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
    return name;
});

// Both readers are checked against the same expected set, so a table that one tool sees and the
// other misses fails here.
TEST(TemplatePackage, HoldsExactlyTheExpectedTablesAsBothReadersSeeThem) {
    std::set<std::string> expected;
    for (const auto& shape : tableShapes()) expected.insert(shape.name);

    std::set<std::string> dumped;
    for (const auto& [name, table] : templateDump().tables) dumped.insert(name);
    EXPECT_EQ(dumped, expected);

    // msiinfo also lists the summary information and code page streams.
    std::set<std::string> listed(templateDump().listed.begin(), templateDump().listed.end());
    // The same two names that isPseudoTable drops from the dump are dropped from msiinfo's list.
    listed.erase("_SummaryInformation");
    listed.erase("_ForceCodepage");
    EXPECT_EQ(listed, expected);
}

// --- contents the builder must not collide with ---------------------------------------

TEST(TemplatePackage, LeavesTheBuildersTablesEmpty) {
    // Rows here would be silently merged into every package, or replaced by the builder's.
    for (const char* name :
         {"Directory", "Component", "Feature", "FeatureComponents", "CreateFolder", "File", "Media", "Shortcut",
          "Upgrade", "Binary", "Icon", "CustomAction", "JavaAction", "RemoveFile", "Registry"}) {
        // Property, the sequences and _Validation are missing from this list because the template
        // fills them.
        const IdtTable* table = findTable(name);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_TRUE(table->rows.empty()) << name << " has " << table->rows.size() << " rows";
    }
}

// Property must exist, set none of the six caller-owned names, and give every row a value; an
// empty field is null, and Value is a NotNull column.
TEST(TemplatePackage, LeavesTheProductIdentityToTheCaller) {
    const IdtTable* property = findTable("Property");
    ASSERT_NE(property, nullptr);
    const std::set<std::string> callerOwned = {"ProductCode",  "ProductName",     "ProductVersion",
                                               "Manufacturer", "ProductLanguage", "UpgradeCode"};
    for (const auto& row : property->rows) {
        // value throws if the column is missing, which fails the test.
        const std::string& name = property->value(row, "Property");
        EXPECT_EQ(callerOwned.count(name), 0u) << "template sets " << name;
        EXPECT_FALSE(property->value(row, "Value").empty()) << name << " has no value";
    }
}

// --- action sequences -----------------------------------------------------------------

struct SequenceShape {
    // The table whose Action and Sequence columns are read.
    const char* table;
    std::vector<const char*> ordered;  // must all be present, in this order
};

// Only the listed actions are checked, in order; the template may place other actions between
// them.
const std::vector<SequenceShape>& sequenceShapes() {
    static const std::vector<SequenceShape> shapes = {
        {"InstallExecuteSequence", {"FindRelatedProducts",    "CostInitialize",       "FileCost",
                                    "CostFinalize",           "MigrateFeatureStates", "InstallValidate",
                                    "RemoveExistingProducts", "InstallInitialize",    "ProcessComponents",
                                    "UnpublishFeatures",      "RemoveShortcuts",      "RemoveFiles",
                                    "RemoveFolders",          "CreateFolders",        "InstallFiles",
                                    "CreateShortcuts",        "RegisterProduct",      "PublishFeatures",
                                    "PublishProduct",         "InstallFinalize"}},
        {"InstallUISequence",
         {"FindRelatedProducts", "CostInitialize", "FileCost", "CostFinalize", "MigrateFeatureStates",
          "ExecuteAction"}},
        {"AdminUISequence", {"CostInitialize", "FileCost", "CostFinalize", "ExecuteAction"}},
        {"AdminExecuteSequence",
         {"CostInitialize", "FileCost", "CostFinalize", "InstallValidate", "InstallInitialize", "InstallAdminPackage",
          "InstallFiles", "InstallFinalize"}},
        {"AdvtExecuteSequence",
         {"CostInitialize", "CostFinalize", "InstallValidate", "InstallInitialize", "CreateShortcuts",
          "PublishFeatures", "PublishProduct", "InstallFinalize"}},
    };
    return shapes;
}

// Maps each action to its number; a repeated action keeps its last row, and an empty Sequence
// field makes stoi throw, failing the test.
std::map<std::string, int> sequenceNumbers(const IdtTable& table) {
    std::map<std::string, int> numbers;
    for (const auto& row : table.rows) numbers[table.value(row, "Action")] = std::stoi(table.value(row, "Sequence"));
    return numbers;
}

void PrintTo(const SequenceShape& shape, std::ostream* out) { *out << shape.table; }

class TemplateSequence : public ::testing::TestWithParam<SequenceShape> {};

// previous starts at 0, so the first listed action needs a positive number: 100 then 200 passes,
// 200 then 200 fails the strict comparison.
TEST_P(TemplateSequence, RunsTheStandardActionsInOrder) {
    const SequenceShape& shape = GetParam();
    const IdtTable* table = findTable(shape.table);
    ASSERT_NE(table, nullptr) << shape.table;
    const auto numbers = sequenceNumbers(*table);

    int previous = 0;
    const char* previousName = "start";
    for (const char* action : shape.ordered) {
        const auto it = numbers.find(action);
        ASSERT_NE(it, numbers.end()) << shape.table << " lacks " << action;
        EXPECT_GT(it->second, previous) << action << " must come after " << previousName;
        previous = it->second;
        previousName = action;
    }

    // Equal numbers leave the order to chance.
    std::set<int> distinct;
    // Covers every row of the table, not only the listed actions.
    for (const auto& [action, number] : numbers)
        EXPECT_TRUE(distinct.insert(number).second) << shape.table << ": " << number << " twice";
}

// Sequence table names need no cleaning for test names.
INSTANTIATE_TEST_SUITE_P(Standard, TemplateSequence, ::testing::ValuesIn(sequenceShapes()),
                         [](const auto& info) { return std::string(info.param.table); });

TEST(TemplatePackage, LeavesTheJavaActionSlotAfterInstallFinalize) {
    // The builder schedules its Java dispatcher at 6605, "NOT Installed". It must run after
    // InstallFinalize, when the files are in place, and nothing of the template may sit on
    // or after that slot.
    constexpr int javaActionSlot = 6605;
    // JavaAction must be absent, InstallFinalize present, and every entry, InstallFinalize
    // included, numbered below 6605.
    const IdtTable* table = findTable("InstallExecuteSequence");
    ASSERT_NE(table, nullptr);
    const auto numbers = sequenceNumbers(*table);
    EXPECT_EQ(numbers.count("JavaAction"), 0u);
    // The map holds each action at most once, so a count of 1 means present.
    ASSERT_EQ(numbers.count("InstallFinalize"), 1u);
    for (const auto& [action, number] : numbers) EXPECT_LT(number, javaActionSlot) << action;
}

// --- _Validation ----------------------------------------------------------------------

std::vector<std::string> splitSemicolons(const std::string& text) {
    // "File;Media" gives {"File", "Media"}; empty text gives no parts, and a trailing semicolon
    // adds no empty part.
    std::vector<std::string> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ';')) parts.push_back(part);
    return parts;
}

// Checks both directions: every dumped column is described exactly once, and every described pair
// names a real column.
TEST(TemplateValidation, DescribesEveryColumnOfEveryTableOnce) {
    const IdtTable* validation = findTable("_Validation");
    ASSERT_NE(validation, nullptr);
    // Counts rows per (table, column) pair, so duplicate descriptions show as counts above 1.
    std::map<std::pair<std::string, std::string>, int> described;
    for (const auto& row : validation->rows)
        ++described[{validation->value(row, "Table"), validation->value(row, "Column")}];

    for (const auto& [name, table] : templateDump().tables) {
        for (const auto& column : table.columns) {
            const auto it = described.find({name, column.name});
            // A pair absent from the map is reported as described 0 times.
            EXPECT_TRUE(it != described.end() && it->second == 1)
                << name << "." << column.name << " is described " << (it == described.end() ? 0 : it->second)
                << " times";
        }
    }
    // Rows naming a table or column that the dump lacks fail here.
    for (const auto& [key, count] : described) {
        const IdtTable* table = findTable(key.first);
        EXPECT_TRUE(table != nullptr && table->column(key.second) != nullptr)
            << "_Validation describes missing " << key.first << "." << key.second;
    }
}

// For each described column: Nullable must be "Y" or "N" as the type letter says; integer columns
// take no category and a range within their width; other columns take no range, streams the Binary
// category, and text a category or a set.
TEST(TemplateValidation, AgreesWithTheColumnTypes) {
    const IdtTable* validation = findTable("_Validation");
    ASSERT_NE(validation, nullptr);
    for (const auto& row : validation->rows) {
        const std::string& tableName = validation->value(row, "Table");
        const std::string& columnName = validation->value(row, "Column");
        SCOPED_TRACE(tableName + "." + columnName);
        const IdtTable* table = findTable(tableName);
        if (table == nullptr || table->column(columnName) == nullptr) continue;  // reported by the coverage test
        const std::string& type = table->column(columnName)->type;

        const std::string& nullable = validation->value(row, "Nullable");
        EXPECT_EQ(nullable, quenlo_test::isNullable(type) ? "Y" : "N") << "type " << type;

        const std::string& category = validation->value(row, "Category");
        const std::string& minValue = validation->value(row, "MinValue");
        const std::string& maxValue = validation->value(row, "MaxValue");
        if (quenlo_test::isInteger(type)) {
            EXPECT_TRUE(category.empty()) << "integer column with category " << category;
            if (!minValue.empty() && !maxValue.empty()) {
                EXPECT_LE(std::stoll(minValue), std::stoll(maxValue));
            }
            // Two-byte columns are limited to 32767, all other integers to 2147483647; an i2
            // column with MaxValue 40000 fails.
            const long long limit = quenlo_test::integerBytes(type) == 2 ? 32767 : 2147483647;
            if (!maxValue.empty()) {
                EXPECT_LE(std::stoll(maxValue), limit) << "type " << type;
            }
            if (!minValue.empty()) {
                // The lower bound is the negated limit, so -32767 for two-byte columns.
                EXPECT_GE(std::stoll(minValue), -limit) << "type " << type;
            }
        } else {
            // MinValue and MaxValue apply only to integers.
            EXPECT_TRUE(minValue.empty() && maxValue.empty()) << "range on a non-integer column";
            if (quenlo_test::isStream(type)) {
                EXPECT_EQ(category, "Binary");
            } else {
                EXPECT_TRUE(!category.empty() || !validation->value(row, "Set").empty())
                    << "text column without category or set";
            }
        }
    }
}

// KeyTable may name several tables separated by semicolons, and KeyColumn is a 1-based index into
// each one's key columns: KeyTable "Component" with KeyColumn 1 means Component's first key.
TEST(TemplateValidation, ForeignKeysPointAtExistingKeyColumns) {
    const IdtTable* validation = findTable("_Validation");
    ASSERT_NE(validation, nullptr);
    int foreignKeys = 0;
    for (const auto& row : validation->rows) {
        const std::string& keyTables = validation->value(row, "KeyTable");
        const std::string& keyColumn = validation->value(row, "KeyColumn");
        SCOPED_TRACE(validation->value(row, "Table") + "." + validation->value(row, "Column"));
        // Either both fields are set or neither is.
        EXPECT_EQ(keyTables.empty(), keyColumn.empty()) << "KeyTable and KeyColumn go together";
        if (keyTables.empty()) continue;
        ++foreignKeys;
        // stoul throws on a non-numeric KeyColumn, failing the test.
        const size_t column = std::stoul(keyColumn);
        for (const auto& keyTableName : splitSemicolons(keyTables)) {
            const IdtTable* keyTable = findTable(keyTableName);
            // An assertion here ends the whole test at the first missing table.
            ASSERT_NE(keyTable, nullptr) << "refers to missing table " << keyTableName;
            EXPECT_GE(column, 1u);
            EXPECT_LE(column, keyTable->keys.size()) << keyTableName << " has fewer keys";
        }
    }
    // Without any foreign key the loop above would prove nothing.
    EXPECT_GT(foreignKeys, 0);
}

}  // namespace
