/*
 * Places a module's actions into the numbered order of a package sequence table. The package's
 * rows are read first into a map from action to sequence number. Module actions the package
 * already has are skipped, absolute Sequence values are taken as they are, and relative actions
 * are placed next to their BaseAction over repeated passes, because a base may itself be a module
 * action placed earlier. The result is one new row per module action, shaped like the target
 * table, with Action, Sequence and, when present, Condition filled in.
 */
#include "mergemod/sequence_placement.h"

#include "mergemod/merge_failure.h"

#include <map>
#include <set>
#include <string>

namespace mergemod {

namespace {

unsigned field(int index) { return static_cast<unsigned>(index + 1); }

// One module action waiting for a number. placed marks that its sequence is final, whether it came
// from the Sequence column or from placement beside its base.
struct Pending {
    std::string action;
    std::string base;
    bool after = true;
    std::string condition;
    bool hasCondition = false;
    int sequence = 0;
    bool placed = false;
};

// A missing optional column gives -1; a missing required one fails.
int column(const TableSchema& schema, const char* name, bool required) {
    const int i = schema.indexOf(name);
    if (i < 0 && required) fail("table '" + schema.name + "' has no column '" + name + "'");
    return i;
}

}  // namespace

std::vector<msidb::Record> placeActions(const TableSchema& moduleSchema, std::vector<msidb::Record>& moduleRows,
                                        const TableSchema& targetSchema, std::vector<msidb::Record>& targetRows,
                                        const ModuleIdentity& identity) {
    const int tAction = column(targetSchema, "Action", true), tSequence = column(targetSchema, "Sequence", true);
    const int tCondition = column(targetSchema, "Condition", false);
    std::map<std::string, int> placed;  // action -> sequence, the package's first
    for (const auto& row : targetRows) {
        // A null package Sequence counts as 0. A repeated action keeps the number of its last row.
        placed[row.getString(field(tAction))] = row.isNull(field(tSequence)) ? 0 : row.getInteger(field(tSequence));
    }

    const int mAction = column(moduleSchema, "Action", true), mSequence = column(moduleSchema, "Sequence", false);
    const int mBase = column(moduleSchema, "BaseAction", false), mAfter = column(moduleSchema, "After", false);
    const int mCondition = column(moduleSchema, "Condition", false);
    std::vector<Pending> pending;
    for (const auto& row : moduleRows) {
        Pending p;
        p.action = row.getString(field(mAction));
        // Module rows for actions the package already has produce no output row at all.
        if (placed.count(p.action)) continue;  // the package's own placement stands
        if (mCondition >= 0 && !row.isNull(field(mCondition))) {
            p.condition = row.getString(field(mCondition));
            p.hasCondition = true;
        }
        if (mSequence >= 0 && !row.isNull(field(mSequence))) {
            p.sequence = row.getInteger(field(mSequence));
            p.placed = true;
        } else if (mBase >= 0 && !row.isNull(field(mBase))) {
            p.base = row.getString(field(mBase));
            // A missing After column, a null value or any nonzero value means "after"; only 0
            // means "before".
            p.after = mAfter < 0 || row.isNull(field(mAfter)) || row.getInteger(field(mAfter)) != 0;
        } else {
            fail("module " + identity.describe() + ": action '" + p.action + "' in " + moduleSchema.name +
                 " has neither a Sequence nor a BaseAction");
        }
        pending.push_back(std::move(p));
    }
    // Absolute numbers are recorded before any relative placement, so relative actions can hang on
    // them regardless of row order.
    for (const auto& p : pending) {
        if (p.placed) placed[p.action] = p.sequence;
    }
    // Two actions never share a number, or the installer's order between them would be
    // undefined: a relative action takes the nearest free number beside its base.
    std::set<int> taken;
    for (const auto& [action, sequence] : placed) taken.insert(sequence);
    // Relative actions may hang on one another: place whatever has its base placed
    // until nothing moves.
    for (bool moved = true; moved;) {
        moved = false;
        for (auto& p : pending) {
            if (p.placed) continue;
            const auto base = placed.find(p.base);
            if (base == placed.end()) continue;
            const int step = p.after ? 1 : -1;
            // For example, after a base at 1000 with 1001 taken, the action gets 1002; before a
            // base at 1000 with 999 taken, it gets 998.
            p.sequence = base->second + step;
            while (taken.count(p.sequence) != 0 && p.sequence + step > 0) p.sequence += step;
            taken.insert(p.sequence);
            // Each pass places at least one action or ends the loop, so the loop always
            // terminates.
            p.placed = moved = true;
            placed[p.action] = p.sequence;
        }
    }
    std::vector<msidb::Record> rows;
    for (const auto& p : pending) {
        // This catches bases that are never placed, including actions whose bases depend on each
        // other in a circle.
        if (!p.placed) {
            fail("module " + identity.describe() + ": action '" + p.action + "' in " + moduleSchema.name +
                 " is placed " + (p.after ? "after" : "before") + " '" + p.base +
                 "', which is neither in the package nor placed by the module");
        }
        msidb::Record row;
        row.create(static_cast<unsigned>(targetSchema.columns.size()));
        row.setString(field(tAction), p.action);
        row.setInteger(field(tSequence), p.sequence);
        // A condition is copied only when the target table has a Condition column; otherwise it is
        // dropped.
        if (tCondition >= 0 && p.hasCondition) row.setString(field(tCondition), p.condition);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace mergemod
