/*
 * Runs the library custom actions of a package's InstallExecuteSequence inside this process.
 * runCustomActions joins the CustomAction table with the sequence rows, orders the steps by
 * sequence number and, for each step whose type and condition pass, hands its Binary row name and
 * entry point to callAction. callAction writes that Binary stream to a file in the work folder,
 * loads it, calls the named entry point with the shared session handle and then deletes the file.
 * Any failure, and any non-zero result of an action, ends the run with InstallError.
 */
#include "tools/installer-host/custom_actions.h"

#include "platform/dynlib/dynamic_library.h"
#include "tools/installer-host/install_error.h"
#include "tools/installer-host/package_tables.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace installer_host {
namespace {

using EntryPoint = UINT (*)(MSIHANDLE);

// The type bits that say where the code is and what it is: 1 is a library from the Binary table.
constexpr int kSourceAndKindMask = 0x3F;
// The type is masked with 0x3F before this comparison, so 65 (1 plus the bit 64) also counts as a
// library action, while 2 or 34 do not.
constexpr int kBinaryLibrary = 1;

// Strips spaces and tabs at both ends only, so "  NOT Installed\t" gives "NOT Installed"; an empty
// or all-blank text gives the empty string, which conditionHolds treats as no condition.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

UINT callAction(msidb::Database& database, MSIHANDLE session, const std::string& action, const std::string& source,
                const std::string& target, const std::string& workFolder) {
    // The path is workFolder followed directly by "action-" and the row name, so workFolder must
    // already end with its separator.
    const std::string path = workFolder + "action-" + source;
    // Field 2 of the query's result is the Data column; false means no Binary row has that name.
    if (!extractStream(database, "SELECT `Name`, `Data` FROM `Binary` WHERE `Name` = ?", source, 2, path)) {
        throw InstallError("the custom action " + action + " needs the Binary row \"" + source +
                           "\", which is missing");
    }
    std::string why;
    auto library = platform::DynamicLibrary::load(path, &why);
    if (!library) throw InstallError("cannot load the library of the custom action " + action + ": " + why);
    const auto entry = library->function<EntryPoint>(target.c_str());
    if (!entry) throw InstallError("the library of the custom action " + action + " has no entry point " + target);
    // The action runs synchronously on this thread, with the same session the host has set
    // properties and folders on.
    const UINT result = entry(session);
    // An action may leave code running in the process (a Java VM): its library stays loaded.
    library->keepLoaded();
    // A file that cannot be removed is left in place without failing the action; the result is
    // returned either way.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return result;
}

}  // namespace

// Only two forms hold: no condition, or the keyword NOT in any letter case, then one space or tab,
// then Installed spelled exactly. "not  Installed" holds because the rest is trimmed, while "NOT
// installed" or any other expression does not.
bool conditionHolds(const std::string& condition) {
    const std::string text = trimmed(condition);
    if (text.empty()) return true;
    // A text shorter than four characters cannot hold the keyword and its separator.
    if (text.size() < 4) return false;
    std::string keyword = text.substr(0, 3);
    std::transform(keyword.begin(), keyword.end(), keyword.begin(), [](unsigned char c) { return std::toupper(c); });
    return keyword == "NOT" && (text[3] == ' ' || text[3] == '\t') && trimmed(text.substr(4)) == "Installed";
}

std::size_t runCustomActions(msidb::Database& database, MSIHANDLE session, const std::string& workFolder,
                             std::ostream& out) {
    struct CustomAction {
        int type;
        std::string source, target;
    };
    // Keyed by action name, so if an Action name appears twice, the row read last replaces the
    // earlier one.
    std::map<std::string, CustomAction> customActions;
    for (const auto& row :
         readRows(database, "CustomAction", "SELECT `Action`, `Type`, `Source`, `Target` FROM `CustomAction`", 4)) {
        customActions[row[0]] = {toInteger(row[1], "type of the custom action " + row[0]), row[2], row[3]};
    }
    struct Step {
        int sequence;
        std::string action, condition;
    };
    std::vector<Step> steps;
    for (const auto& row : readRows(database, "InstallExecuteSequence",
                                    "SELECT `Action`, `Condition`, `Sequence` FROM `InstallExecuteSequence`", 3)) {
        // Only sequence rows that name a known custom action and have a Sequence value become
        // steps; standard actions and rows with a null Sequence are dropped.
        if (customActions.count(row[0]) && !row[2].empty()) {
            steps.push_back({toInteger(row[2], "sequence of " + row[0]), row[0], row[1]});
        }
    }
    // stable_sort keeps steps with equal sequence numbers in the order the table returned them.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.sequence < b.sequence; });

    std::size_t ran = 0;
    for (const auto& step : steps) {
        const CustomAction& action = customActions.at(step.action);
        // The type is checked before the condition, so an unsupported type is reported as such
        // even when its condition would fail.
        if ((action.type & kSourceAndKindMask) != kBinaryLibrary) {
            out << "skipped custom action " << step.action << ": type " << action.type << " is not run by this host\n";
            continue;
        }
        if (!conditionHolds(step.condition)) {
            out << "skipped custom action " << step.action << ": condition \"" << step.condition << "\"\n";
            continue;
        }
        out << "running custom action " << step.action << " (" << action.source << ", " << action.target << ")"
            << std::endl;
        // The first action that fails stops the loop through the exception; actions that already
        // ran are not undone, and later ones never start.
        const UINT result = callAction(database, session, step.action, action.source, action.target, workFolder);
        if (result != ERROR_SUCCESS) {
            throw InstallError("the custom action " + step.action + " returned " + std::to_string(result));
        }
        out << "custom action " << step.action << " returned 0\n";
        // Counts only actions that ran and returned success; skipped steps are only logged.
        ++ran;
    }
    return ran;
}

}  // namespace installer_host
