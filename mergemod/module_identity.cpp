/*
 * Reads a merge module's single ModuleSignature row as its identity and checks it against the
 * signatures already merged into a package. The package's ModuleSignature rows stand for the
 * merged modules. The module's ModuleDependency rows must each be met by one of them, and
 * exclusions are tested in both directions: the module's ModuleExclusion rows against the merged
 * modules, and the package's rows against the module. Every table is read through TableRows with
 * the given schema map, and a missing table counts as having no rows. Each broken rule ends in
 * fail(), so the first broken rule stops the check.
 */
#include "mergemod/module_identity.h"

#include "mergemod/merge_failure.h"
#include "mergemod/table_rows.h"
#include "msidb/database.h"

#include <vector>

namespace mergemod {

namespace {

// One ModuleSignature row; a language of 0 means the row has no language or only a language list.
struct Signature {
    std::string id;
    int language;
    std::string version;
};

// Text of a column found by name; empty when the table lacks the column or the value.
std::string text(const TableSchema& schema, const msidb::Record& row, const char* column) {
    // Schema indexes are 0-based and record fields are 1-based, so field i + 1 holds column i.
    const int i = schema.indexOf(column);
    if (i < 0 || row.isNull(static_cast<unsigned>(i + 1))) return {};
    return row.getString(static_cast<unsigned>(i + 1));
}

// A language column; null and 0 both mean "any language".
int language(const TableSchema& schema, const msidb::Record& row, const char* column) {
    const int i = schema.indexOf(column);
    if (i < 0 || row.isNull(static_cast<unsigned>(i + 1))) return 0;
    // Integer columns are read directly; a text language column is parsed, so "1033" gives 1033.
    if (schema.columns[static_cast<std::size_t>(i)].isInteger()) return row.getInteger(static_cast<unsigned>(i + 1));
    try {
        return std::stoi(row.getString(static_cast<unsigned>(i + 1)));
    } catch (const std::exception&) {
        return 0;  // a language list ("1033,1031") is not narrowed further
    }
}

// A 0 on either side is a wildcard, so 0 matches 1033 and 1033 matches 1033, but 1031 does not
// match 1033.
bool languageMatches(int wanted, int actual) { return wanted == 0 || actual == 0 || wanted == actual; }

// Returns every ModuleSignature row in table order, or an empty list when the schema map has no
// such table.
std::vector<Signature> signatures(msidb::Database& database, const std::map<std::string, TableSchema>& schemas) {
    std::vector<Signature> list;
    const auto it = schemas.find("ModuleSignature");
    if (it == schemas.end()) return list;
    TableRows rows(database, it->second);
    for (const auto& row : rows.rows()) {
        list.push_back({text(it->second, row, "ModuleID"), language(it->second, row, "Language"),
                        text(it->second, row, "Version")});
    }
    return list;
}

// Builds the text used in messages. For example ("Core", 1033, "2.0") gives 'Core' (language 1033)
// version 2.0, and ("Core", 0, "") gives just 'Core'.
std::string describeSignature(const std::string& id, int lang, const std::string& version) {
    std::string s = "'" + id + "'";
    if (lang != 0) s += " (language " + std::to_string(lang) + ")";
    if (!version.empty()) s += " version " + version;
    return s;
}

// Rows of a ModuleExclusion table as (excluding module, excluded module, range).
struct Exclusion {
    std::string moduleId;
    int moduleLanguage;
    std::string excludedId;
    int excludedLanguage;
    std::string minVersion, maxVersion;

    // True when the given module is the excluded one with a matching language and its version lies
    // within the inclusive range. An empty bound is open, so with a minimum of "1.0" and no
    // maximum, "0.9" is not excluded and "3.1" is.
    bool excludes(const std::string& id, int lang, const std::string& version) const {
        if (excludedId != id || !languageMatches(excludedLanguage, lang)) return false;
        if (!minVersion.empty() && compareVersions(version, minVersion) < 0) return false;
        if (!maxVersion.empty() && compareVersions(version, maxVersion) > 0) return false;
        return true;
    }
};

// Same pattern as signatures(): all rows in table order, or none when the table is absent.
std::vector<Exclusion> exclusions(msidb::Database& database, const std::map<std::string, TableSchema>& schemas) {
    std::vector<Exclusion> list;
    const auto it = schemas.find("ModuleExclusion");
    if (it == schemas.end()) return list;
    const TableSchema& s = it->second;
    TableRows rows(database, s);
    for (const auto& row : rows.rows()) {
        list.push_back({text(s, row, "ModuleID"), language(s, row, "ModuleLanguage"), text(s, row, "ExcludedID"),
                        language(s, row, "ExcludedLanguage"), text(s, row, "ExcludedMinVersion"),
                        text(s, row, "ExcludedMaxVersion")});
    }
    return list;
}

}  // namespace

std::string ModuleIdentity::describe() const { return describeSignature(id, language, version); }

// Returns -1, 0 or 1.
int compareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& v) {
        std::vector<long> out;
        std::size_t i = 0;
        // The <= lets an empty text or a trailing dot yield a final part of 0, so "" gives [0] and
        // "1." gives [1, 0].
        while (i <= v.size()) {
            const std::size_t dot = v.find('.', i);
            const std::string part = v.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
            long n = 0;
            for (char c : part) {
                // Each part uses only its leading digits, so "2a" counts as 2 and "x" counts as 0.
                if (c < '0' || c > '9') break;
                n = n * 10 + (c - '0');
                // Once the value exceeds 1000000000, the rest of the part's digits are not read.
                if (n > 1000000000) break;
            }
            out.push_back(n);
            if (dot == std::string::npos) break;
            i = dot + 1;
        }
        return out;
    };
    const auto pa = parts(a), pb = parts(b);
    // The shorter list is padded with zeros, so "1.2" equals "1.2.0" and "1.10" against "1.9"
    // compares 10 with 9 and returns 1.
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

ModuleIdentity readIdentity(msidb::Database& module, const std::map<std::string, TableSchema>& schemas,
                            const std::string& modulePath) {
    const auto list = signatures(module, schemas);
    // Zero rows, several rows, or a single row with an empty ModuleID all fail, and the message
    // reports the row count.
    if (list.size() != 1 || list[0].id.empty()) {
        fail("'" + modulePath + "' is not a merge module: it needs exactly one ModuleSignature row, it has " +
             std::to_string(list.size()));
    }
    return ModuleIdentity{list[0].id, list[0].language, list[0].version};
}

void checkCompatibility(const ModuleIdentity& module, msidb::Database& moduleDb,
                        const std::map<std::string, TableSchema>& moduleSchemas, msidb::Database& package,
                        const std::map<std::string, TableSchema>& packageSchemas) {
    const auto merged = signatures(package, packageSchemas);
    for (const auto& m : merged) {
        // Only the exact id and language count as already merged; the wildcard rule of
        // languageMatches is not used here.
        if (m.id == module.id && m.language == module.language) {
            fail("module " + module.describe() + " is already merged into the package");
        }
    }
    if (const auto it = moduleSchemas.find("ModuleDependency"); it != moduleSchemas.end()) {
        const TableSchema& s = it->second;
        TableRows rows(moduleDb, s);
        for (const auto& row : rows.rows()) {
            // Only dependency rows whose ModuleID is this module are checked.
            if (text(s, row, "ModuleID") != module.id) continue;
            const std::string required = text(s, row, "RequiredID");
            const int lang = language(s, row, "RequiredLanguage");
            const std::string version = text(s, row, "RequiredVersion");
            bool met = false;
            for (const auto& m : merged) {
                // A dependency is met by any merged module with the required id and a matching
                // language whose version is at least the required one; an empty required version
                // accepts any version.
                met = met || (m.id == required && languageMatches(lang, m.language) &&
                              (version.empty() || compareVersions(m.version, version) >= 0));
            }
            if (!met) {
                fail("module " + module.describe() + " requires module " +
                     describeSignature(required, lang, version.empty() ? "" : version + " or later") +
                     " (ModuleDependency), which is not merged into the package");
            }
        }
    }
    for (const auto& x : exclusions(moduleDb, moduleSchemas)) {
        // Exclusion rows that belong to other modules listed in the module's table are ignored.
        if (x.moduleId != module.id) continue;
        for (const auto& m : merged) {
            if (x.excludes(m.id, m.language, m.version)) {
                fail("module " + module.describe() + " excludes module " +
                     describeSignature(m.id, m.language, m.version) +
                     " (ModuleExclusion), which is merged into the package");
            }
        }
    }
    // Every exclusion row in the package is tested against the module, whichever merged module the
    // row belongs to.
    for (const auto& x : exclusions(package, packageSchemas)) {
        if (x.excludes(module.id, module.language, module.version)) {
            fail("module " + module.describe() + " is excluded by module '" + x.moduleId +
                 "' (ModuleExclusion), which is merged into the package");
        }
    }
}

}  // namespace mergemod
