/*
 * Plans and applies the merge of one module database into a package database. A Planner reads both
 * schema sets once. plan() then builds, in memory, the rows each package table should receive:
 * compatibility checks, refusal of configurable modules, file renumbering, table-by-table row
 * copying with TARGETDIR redirection, feature attachment, sequence placement and target checks.
 * Key conflicts are collected and reported together in one failure. write() runs only after plan()
 * returns: it creates the tables the package lacks and inserts the planned rows.
 */
#include "mergemod/package_merge.h"

#include "mergemod/merge_failure.h"
#include "mergemod/sequence_placement.h"
#include "mergemod/table_rows.h"
#include "msidb/database.h"
#include "msidb/view.h"

#include <algorithm>
#include <set>

namespace mergemod {

namespace {

constexpr const char* kTargetDir = "TARGETDIR";
// At most this many conflicts are spelled out in the failure text; any beyond it are only counted.
constexpr std::size_t kConflictsShown = 5;

// Module tables that steer the merge and never enter the package as they are.
const std::set<std::string>& steeringTables() {
    // The plan loop skips these tables. Only the sequence tables among them are used, read by
    // placeSequences() and written into the package table named without the "Module" prefix.
    static const std::set<std::string> tables = {
        "ModuleConfiguration",          "ModuleSubstitution",        "ModuleIgnoreTable",
        "ModuleInstallExecuteSequence", "ModuleInstallUISequence",   "ModuleAdminExecuteSequence",
        "ModuleAdminUISequence",        "ModuleAdvtExecuteSequence", "ModuleAdvtUISequence",
    };
    return tables;
}

// Converts a 0-based schema index to a 1-based record field.
unsigned field(int index) { return static_cast<unsigned>(index + 1); }

// One package table as the plan leaves it: to be created or not, rows to insert.
struct PlannedTable {
    TableSchema schema;  // the package's shape (the module's for a new table)
    bool create = false;
    // Only rows whose key is neither in the package nor already planned; write() inserts them in
    // this order.
    std::vector<msidb::Record> inserts;
};

// The databases, identity and request are held by reference and must outlive the Planner. plan()
// fills m_planned and either returns or throws; write() only replays m_planned, so it must follow
// a plan() that returned.
class Planner {
public:
    Planner(msidb::Database& package, msidb::Database& module, const ModuleIdentity& identity,
            const MergeRequest& request)
        : m_package(package),
          m_module(module),
          m_identity(identity),
          m_request(request),
          m_packageSchemas(readSchemas(package)),
          m_moduleSchemas(readSchemas(module)) {}

    void plan() {
        // The checks come first, so a module that is incompatible or configurable fails before any
        // of its rows are read.
        checkCompatibility(m_identity, m_module, m_moduleSchemas, m_package, m_packageSchemas);
        refuseConfigurableModule();
        const std::set<std::string> ignored = ignoredTables();
        // Must run before the table loop, because transform() looks up each module File row's new
        // Sequence in m_fileSequence.
        numberFiles();
        for (const auto& [name, schema] : m_moduleSchemas) {
            if (steeringTables().count(name) || ignored.count(name)) continue;
            mergeTable(schema);
        }
        // Runs after the table loop, so its FeatureComponents rows are checked against rows the
        // loop already planned in the same table.
        attachComponents();
        placeSequences();
        checkTargets();
        // Conflicts are gathered across all tables and reported at once. For example, 7 conflicts
        // list the first 5, followed by "; and 2 more".
        if (!m_conflicts.empty()) {
            std::string text = "module " + m_identity.describe() + " conflicts with the package: ";
            for (std::size_t i = 0; i < m_conflicts.size() && i < kConflictsShown; ++i) {
                text += (i ? "; " : "") + m_conflicts[i];
            }
            if (m_conflicts.size() > kConflictsShown) {
                text += "; and " + std::to_string(m_conflicts.size() - kConflictsShown) + " more";
            }
            fail(text);
        }
    }

    // Runs in table-name order. Each new table is created before its rows are inserted, and a
    // created table with no planned rows stays empty.
    void write() {
        for (auto& [name, table] : m_planned) {
            if (table.create) msidb::View(m_package, table.schema.createSql()).close();
            if (table.inserts.empty()) continue;
            msidb::View view(m_package, "SELECT * FROM " + quoted(name));
            // offer() has already dropped rows whose key the package holds, so each insert carries
            // a key new to the table.
            for (const auto& row : table.inserts) view.modify(row.handle(), MSIMODIFY_INSERT);
            view.close();
        }
    }

private:
    // An empty ModuleConfiguration table is accepted. The failure is thrown with the
    // not-implemented code rather than through fail().
    void refuseConfigurableModule() {
        const auto it = m_moduleSchemas.find("ModuleConfiguration");
        if (it == m_moduleSchemas.end()) return;
        TableRows rows(m_module, it->second);
        if (!rows.rows().empty()) {
            throw MergeFailure(platform::merge::kENotImpl, "module " + m_identity.describe() +
                                                               " is configurable (ModuleConfiguration has rows), "
                                                               "which this engine does not support");
        }
    }

    // Each row's first field names a module table that the plan loop skips.
    std::set<std::string> ignoredTables() {
        std::set<std::string> names;
        const auto it = m_moduleSchemas.find("ModuleIgnoreTable");
        if (it == m_moduleSchemas.end()) return names;
        TableRows rows(m_module, it->second);
        for (const auto& row : rows.rows()) names.insert(row.getString(1));
        return names;
    }

    // The module's files go after the package's, keeping their own order.
    void numberFiles() {
        const auto pkg = m_packageSchemas.find("File");
        int highest = 0;
        if (pkg != m_packageSchemas.end()) {
            const int seq = pkg->second.indexOf("Sequence");
            if (seq >= 0) {
                TableRows rows(m_package, pkg->second);
                for (const auto& row : rows.rows()) {
                    if (!row.isNull(field(seq))) highest = std::max(highest, row.getInteger(field(seq)));
                }
            }
        }
        int next = highest;
        for (const auto& key : moduleFileOrder(m_module, m_moduleSchemas)) m_fileSequence[key] = ++next;
    }

    // Rewrites a module row for its place in the package.
    bool transform(const TableSchema& schema, msidb::Record& row) {
        const std::string& t = schema.name;
        const bool redirect = !m_request.redirectDir.empty();
        auto redirectColumn = [&](const char* column) {
            const int i = schema.indexOf(column);
            // Only a value that is exactly TARGETDIR is replaced; null and other values stay as
            // they are.
            if (i >= 0 && !row.isNull(field(i)) && row.getString(field(i)) == kTargetDir) {
                row.setString(field(i), m_request.redirectDir);
            }
        };
        if (t == "Directory" && redirect) {
            const int key = schema.indexOf("Directory");
            // With redirection on, the module's own TARGETDIR row is dropped, and its children
            // point at redirectDir instead.
            if (key >= 0 && row.getString(field(key)) == kTargetDir) return false;  // the package has its own root
            redirectColumn("Directory_Parent");
        } else if ((t == "Component" || t == "CreateFolder") && redirect) {
            redirectColumn("Directory_");
        } else if (t == "File") {
            const int key = schema.indexOf("File"), seq = schema.indexOf("Sequence");
            // moduleFileOrder() numbered every key of this same table, so each module File key is
            // present in m_fileSequence.
            if (key >= 0 && seq >= 0) row.setInteger(field(seq), m_fileSequence.at(row.getString(field(key))));
        }
        return true;
    }

    // Cached per table name. A table the package lacks keeps the module's shape and is marked for
    // creation. For an existing table, the module's shape must fit the package's, or the merge
    // fails; the rows then follow the package's shape.
    PlannedTable& planned(const TableSchema& moduleSchema) {
        const auto it = m_planned.find(moduleSchema.name);
        if (it != m_planned.end()) return it->second;
        PlannedTable table;
        const auto pkg = m_packageSchemas.find(moduleSchema.name);
        if (pkg == m_packageSchemas.end()) {
            table.schema = moduleSchema;
            table.create = true;
        } else {
            if (const std::string why = moduleSchema.mismatch(pkg->second); !why.empty()) {
                fail("module " + m_identity.describe() + " cannot be merged: " + why);
            }
            table.schema = pkg->second;
        }
        return m_planned.emplace(moduleSchema.name, std::move(table)).first->second;
    }

    // Loaded once per table and cached. A table that is still to be created starts empty, so no
    // query is made against a table the package does not have.
    TableRows& packageRows(const PlannedTable& table) {
        auto it = m_packageRows.find(table.schema.name);
        if (it == m_packageRows.end()) {
            it = table.create ? m_packageRows.emplace(table.schema.name, TableRows()).first
                              : m_packageRows.emplace(table.schema.name, TableRows(m_package, table.schema)).first;
        }
        return it->second;
    }

    // Adds `row` unless the package holds it already; a different row under the same
    // key is a conflict. _Validation keeps the package's descriptions.
    void offer(PlannedTable& table, msidb::Record row) {
        // Existing rows are matched by their encoded primary key, not by full content.
        TableRows& existing = packageRows(table);
        const std::string key = encodeKey(table.schema, row);
        if (msidb::Record* found = existing.find(key)) {
            // A matching key with identical content is silently skipped; only a differing row is a
            // conflict, and _Validation never is.
            if (table.schema.name != "_Validation" && !sameRow(table.schema, *found, row)) {
                m_conflicts.push_back("table '" + table.schema.name + "' already has a different row with key '" +
                                      displayKey(table.schema, row) + "'");
            }
            return;
        }
        // A second planned row with a key this merge already planned is a conflict even if both
        // rows are identical.
        if (!m_pendingKeys[table.schema.name].insert(key).second) {
            m_conflicts.push_back("table '" + table.schema.name + "' gets two rows with key '" +
                                  displayKey(table.schema, row) + "'");
            return;
        }
        table.inserts.push_back(std::move(row));
    }

    // Reads the module table row by row; each row is transformed and then offered to the package
    // table of the same name.
    void mergeTable(const TableSchema& schema) {
        PlannedTable& table = planned(schema);
        msidb::View view(m_module, "SELECT * FROM " + quoted(schema.name));
        while (const MSIHANDLE fetched = view.fetch()) {
            msidb::Record row(fetched);
            if (transform(schema, row)) offer(table, std::move(row));
        }
        view.close();
    }

    // Runs only when a feature was requested and the module has ModuleComponents. It plans one
    // FeatureComponents row per distinct component and leaves the other columns null.
    void attachComponents() {
        const auto components = m_moduleSchemas.find("ModuleComponents");
        if (m_request.feature.empty() || components == m_moduleSchemas.end()) return;
        const auto target = m_packageSchemas.find("FeatureComponents");
        if (target == m_packageSchemas.end()) fail("the package has no FeatureComponents table");
        // The feature may be found in the package's Feature table or in the module's own.
        requireRow("Feature", "Feature", m_request.feature, "feature");
        PlannedTable& table = planned(target->second);
        const int feature = target->second.indexOf("Feature_"), component = target->second.indexOf("Component_");
        const int source = components->second.indexOf("Component");
        if (feature < 0 || component < 0 || source < 0) fail("FeatureComponents or ModuleComponents is malformed");
        TableRows rows(m_module, components->second);
        std::set<std::string> seen;  // one component may be listed for several languages
        for (const auto& moduleRow : rows.rows()) {
            const std::string name = moduleRow.getString(field(source));
            if (!seen.insert(name).second) continue;
            msidb::Record row;
            row.create(static_cast<unsigned>(target->second.columns.size()));
            row.setString(field(feature), m_request.feature);
            row.setString(field(component), name);
            offer(table, std::move(row));
        }
    }

    void placeSequences() {
        for (const auto& name : steeringTables()) {
            const auto source = m_moduleSchemas.find(name);
            if (name.find("Sequence") == std::string::npos || source == m_moduleSchemas.end()) continue;
            const TableSchema& schema = source->second;
            // For example, ModuleInstallExecuteSequence becomes InstallExecuteSequence.
            const std::string targetName = name.substr(std::string("Module").size());
            TableRows moduleRows(m_module, schema);
            // Checked before the target lookup, so a package lacking the target table fails only
            // when the module has actions for it.
            if (moduleRows.rows().empty()) continue;
            const auto target = m_packageSchemas.find(targetName);
            if (target == m_packageSchemas.end()) {
                fail("module " + m_identity.describe() + " has actions for " + targetName +
                     ", which the package does not have");
            }
            PlannedTable& table = planned(target->second);
            // Only the package's existing rows guide placement; rows planned for this table by the
            // table loop are not seen here, though offer() still catches their keys.
            TableRows& existing = packageRows(table);
            for (auto& row : placeActions(schema, moduleRows.rows(), table.schema, existing.rows(), m_identity)) {
                offer(table, std::move(row));
            }
        }
    }

    // A key the package (or this merge) must hold for the merged rows to mean anything.
    void requireRow(const std::string& tableName, const std::string& column, const std::string& value,
                    const std::string& what) {
        // The package is searched first, then the module. A value found in the module's table of
        // the same name also satisfies the check.
        for (auto* schemas : {&m_packageSchemas, &m_moduleSchemas}) {
            const auto it = schemas->find(tableName);
            if (it == schemas->end()) continue;
            const int i = it->second.indexOf(column);
            if (i < 0) continue;
            msidb::Database& db = schemas == &m_packageSchemas ? m_package : m_module;
            TableRows rows(db, it->second);
            for (const auto& row : rows.rows()) {
                if (!row.isNull(field(i)) && row.getString(field(i)) == value) return;
            }
        }
        fail("the " + what + " '" + value + "' is not in the package's " + tableName + " table");
    }

    void checkTargets() {
        // A redirect folder must be a Directory key, so merged rows never point at an unknown
        // folder.
        if (!m_request.redirectDir.empty()) requireRow("Directory", "Directory", m_request.redirectDir, "folder");
    }

    msidb::Database& m_package;
    msidb::Database& m_module;
    const ModuleIdentity& m_identity;
    const MergeRequest& m_request;
    std::map<std::string, TableSchema> m_packageSchemas;
    std::map<std::string, TableSchema> m_moduleSchemas;
    // Maps each module File key to its new Sequence number in the package.
    std::map<std::string, int> m_fileSequence;
    std::map<std::string, PlannedTable> m_planned;
    // Package rows loaded per table, used for key lookups in offer() and placeSequences().
    std::map<std::string, TableRows> m_packageRows;
    // Encoded keys already planned per table, used to catch two rows with the same key within this
    // merge.
    std::map<std::string, std::set<std::string>> m_pendingKeys;
    std::vector<std::string> m_conflicts;
};

}  // namespace

// Rows with a null Sequence, or every row when the column is missing, sort as 0 and so come first.
// For example, sequences (2, null, 1) give the order null, 1, 2.
std::vector<std::string> moduleFileOrder(msidb::Database& module, const std::map<std::string, TableSchema>& schemas) {
    std::vector<std::string> keys;
    const auto it = schemas.find("File");
    if (it == schemas.end()) return keys;
    const int key = it->second.indexOf("File"), seq = it->second.indexOf("Sequence");
    // Only a missing File column fails; a missing Sequence column is allowed.
    if (key < 0) fail("the module's File table has no File column");
    std::vector<std::pair<int, std::string>> ordered;
    TableRows rows(module, it->second);
    for (const auto& row : rows.rows()) {
        const int s = seq < 0 || row.isNull(field(seq)) ? 0 : row.getInteger(field(seq));
        ordered.emplace_back(s, row.getString(field(key)));
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : ordered) keys.push_back(std::move(entry.second));
    return keys;
}

// plan() throws before write() starts, so a refused module writes nothing.
void mergeModule(msidb::Database& package, msidb::Database& module, const ModuleIdentity& identity,
                 const MergeRequest& request) {
    Planner planner(package, module, identity, request);
    planner.plan();
    planner.write();
}

}  // namespace mergemod
