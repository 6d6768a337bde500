// Placing a module's actions among the package's: kept, numbered, relative, refused.
#include "mergemod/merge_failure.h"
#include "mergemod/sequence_placement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using namespace mergemod;
using ::testing::HasSubstr;

namespace {

// Column type flags; each schema column ORs them with a number, as kKey | kText | 64 does for
// Action, and placeActions receives them unchanged.
constexpr int kText = 0x0D00, kInt = 0x0502, kNullable = 0x1000, kKey = 0x2000;

// The module sequence layout is Action, Sequence, BaseAction, After and Condition, in record
// fields 1 to 5.
TableSchema moduleSchema() {
    return {"ModuleInstallExecuteSequence",
            {{"Action", kKey | kText | 64},
             {"Sequence", kNullable | kInt},
             {"BaseAction", kNullable | kText | 64},
             {"After", kNullable | kInt},
             {"Condition", kNullable | kText | 255}}};
}
// The package's table puts Condition before Sequence, so placed rows carry their Sequence in field
// 3, which place() reads.
TableSchema targetSchema() {
    return {"InstallExecuteSequence",
            {{"Action", kKey | kText | 72}, {"Condition", kNullable | kText | 255}, {"Sequence", kNullable | kInt}}};
}

// A test-side description of one module row, where sentinel values mark the fields that moduleRow
// leaves null.
struct ModuleAction {
    std::string action;
    int sequence;  // 0: none
    std::string base;
    // 0 places the action before BaseAction, 1 places it after, and -1 leaves the field null.
    int after;  // -1: null
};

// Fields 2 to 4 are set only when given; field 5, Condition, always stays null.
msidb::Record moduleRow(const ModuleAction& a) {
    msidb::Record r;
    r.create(5);
    r.setString(1, a.action);
    if (a.sequence) r.setInteger(2, a.sequence);
    if (!a.base.empty()) r.setString(3, a.base);
    if (a.after >= 0) r.setInteger(4, a.after);
    return r;
}

// Places `actions` among the package's CostFinalize (1000) and InstallFiles (4000).
std::map<std::string, int> place(const std::vector<ModuleAction>& actions) {
    std::vector<msidb::Record> module, target;
    for (const auto& a : actions) module.push_back(moduleRow(a));
    // Both package rows carry only Action and Sequence, in targetSchema's field order.
    for (const auto& [name, seq] : {std::pair<const char*, int>{"CostFinalize", 1000}, {"InstallFiles", 4000}}) {
        msidb::Record r;
        r.create(3);
        r.setString(1, name);
        r.setInteger(3, seq);
        target.push_back(std::move(r));
    }
    std::map<std::string, int> placed;
    // Only the rows the module adds come back, so neither CostFinalize nor the module's
    // InstallFiles row appears in the map. The "M.1" in ModuleIdentity is the name that refusals
    // quote.
    for (const auto& row : placeActions(moduleSchema(), module, targetSchema(), target, ModuleIdentity{"M.1", 0, ""})) {
        placed[row.getString(1)] = row.getInteger(3);
    }
    return placed;
}

// Traced: AfterCost = 1000 + 1 = 1001, BeforeCost = 999, and NullAfterMeansAfter = 2500 + 1 =
// 2501. Chained2 = 1001 + 1 = 1002, and Chained gets 1003 even though it is listed before its
// base.
TEST(SequencePlacement, ActionsGoByNumberOrBesideTheirBase) {
    const auto placed = place({
        {"InstallFiles", 3999, "", -1},  // the package's own stays where it is
        {"Numbered", 2500, "", -1},
        {"AfterCost", 0, "CostFinalize", 1},
        {"BeforeCost", 0, "CostFinalize", 0},
        {"NullAfterMeansAfter", 0, "Numbered", -1},
        {"Chained", 0, "Chained2", 1},  // hangs on an action placed later in the list
        {"Chained2", 0, "AfterCost", 1},
    });
    EXPECT_EQ(placed, (std::map<std::string, int>{{"Numbered", 2500},
                                                  {"AfterCost", 1001},
                                                  {"BeforeCost", 999},
                                                  {"NullAfterMeansAfter", 2501},
                                                  {"Chained2", 1002},
                                                  {"Chained", 1003}}));
}

// Actions on one base keep the module's order and never share a number.
TEST(SequencePlacement, ActionsOnOneBaseGetNumbersOfTheirOwn) {
    // After-actions count up from the base (1001, 1002) and before-actions count down (999, 998).
    // ThirdAfter would take 1003, but Taken holds that number, so it gets 1004.
    const auto placed = place({
        {"FirstAfter", 0, "CostFinalize", 1},
        {"SecondAfter", 0, "CostFinalize", 1},
        {"FirstBefore", 0, "CostFinalize", 0},
        {"SecondBefore", 0, "CostFinalize", 0},
        {"Taken", 1003, "", -1},
        {"ThirdAfter", 0, "CostFinalize", 1},
    });
    EXPECT_EQ(placed, (std::map<std::string, int>{{"FirstAfter", 1001},
                                                  {"SecondAfter", 1002},
                                                  {"FirstBefore", 999},
                                                  {"SecondBefore", 998},
                                                  {"Taken", 1003},
                                                  {"ThirdAfter", 1004}}));
}

TEST(SequencePlacement, UnplaceableActionsAreRefusedByName) {
    // The three refusals: a base found nowhere, two actions that only hang on each other, and an
    // action with neither a number nor a base.
    const std::vector<std::pair<std::vector<ModuleAction>, std::string>> cases = {
        {{{"Lost", 0, "NoSuchAction", 1}}, "'Lost'"},
        {{{"A", 0, "B", 1}, {"B", 0, "A", 0}}, "neither in the package nor placed"},
        {{{"Floating", 0, "", -1}}, "neither a Sequence nor a BaseAction"},
    };
    for (const auto& [actions, message] : cases) {
        // Labels any failure in this iteration with the expected message.
        SCOPED_TRACE(message);
        try {
            place(actions);
            ADD_FAILURE() << "placed";
        } catch (const MergeFailure& e) {
            EXPECT_THAT(e.what(), HasSubstr(message));
            // Every refusal must also name the module's identity.
            EXPECT_THAT(e.what(), HasSubstr("M.1"));
        }
    }
}

}  // namespace
