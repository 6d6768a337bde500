/*
 * Writes one Java custom action into the open package. On the first call of a build it also adds
 * the shared support rows. addJavaAction takes the database from the context. addSupport puts the
 * dispatcher jar and the action library from the template folder into the Binary table, then adds
 * the CustomAction row and its InstallExecuteSequence entry. The context's flag is set only after
 * addSupport returns, so a failure part-way leaves the flag clear and the next call tries all the
 * support rows again.
 */
#include "builder/java_action_support.h"
#include "platform/files/file_system.h"

#include "builder/paths.h"
#include "msidb/msi_exception.h"
#include "msidb/rows/action_row.h"
#include "msidb/rows/sequence_row.h"
#include "msidb/rows/stream_row.h"
#include "msidb/table.h"

namespace quenlo {
namespace {

constexpr const char* kOperation = "addJavaAction";
constexpr const char* kDispatcherJar = "tavrin.jar";
constexpr const char* kActionLibrary = "tavrin.dll";
constexpr const char* kDispatcherKey = "jorvet";
constexpr const char* kLibraryKey = "tavrin";
constexpr const char* kCustomAction = "JavaAction";
constexpr const char* kEntryPoint = "RunLaunchers";
constexpr const char* kCondition = "NOT Installed";
constexpr int kCustomActionType = 1;  // a library from the Binary table, run synchronously
constexpr int kSequence = 6605;

// Anything at the path counts; reading it happens when the row is written.
bool exists(const std::string& path) {
    return platform::files::lookUp(path).kind != platform::files::EntryKind::Missing;
}

// Saves a Binary row keyed by `name` whose data comes from the file at `path`.
void saveBinary(msidb::Database& package, const std::string& name, const std::string& path) {
    msidb::StreamRow row;
    row.setName(name);
    row.setData(path);
    msidb::Table(package, "Binary").save(row);
}

void addSupport(BuildContext& context, msidb::Database& package) {
    logging::FileLogger& log = context.log();
    log.log("Add Java action support");
    // Both support files are looked up beneath the base directory given at init. The jar is
    // checked and saved before the library is even located, so a missing library leaves the jar's
    // Binary row already written.
    const std::string jar = templateFilePath(context.baseDir(), kDispatcherJar);
    log.logf("write binary %s", jar.c_str());
    if (!exists(jar)) {
        log.log("tavrin.jar file is not exist");
        throw msidb::MsiException("Cannot read tavrin.jar file", 0);
    }
    saveBinary(package, kDispatcherKey, jar);

    const std::string library = templateFilePath(context.baseDir(), kActionLibrary);
    if (!exists(library)) {
        log.log("tavrin.dll file is not exist");
        throw msidb::MsiException("Cannot read tavrin.dll file", 0);
    }
    saveBinary(package, kLibraryKey, library);

    // The custom action points at the library's Binary key and its entry point. Its sequence
    // condition limits it to installs where the product is not yet installed.
    msidb::Table(package, "CustomAction")
        .save(msidb::ActionRow(kCustomAction, kCustomActionType, kLibraryKey, kEntryPoint));
    msidb::SequenceRow sequence;
    sequence.setAction(kCustomAction);
    sequence.setCondition(kCondition);
    sequence.setSequence(kSequence);
    msidb::Table(package, "InstallExecuteSequence").save(sequence);
}

}  // namespace

void addJavaAction(BuildContext& context, const std::string& action, int type, const std::string& jarPath,
                   const std::string& className) {
    // Raises when the context has no package open, before any file is looked at.
    msidb::Database& package = context.database(kOperation);
    if (!context.javaSupportAdded()) {
        addSupport(context, package);
        context.setJavaSupportAdded(true);
    }
    if (!exists(jarPath)) {
        context.log().log(("Jar file is not exist:" + jarPath).c_str());
        throw msidb::MsiException("Cannot read jar file: " + jarPath, 0);
    }
    // The jar first: a jar that cannot be read leaves no JavaAction row pointing at nothing.
    saveBinary(package, action, jarPath);
    // The action's key also names the Binary row of its jar.
    msidb::Table(package, "JavaAction").save(msidb::ActionRow(action, type, action, className));
}

}  // namespace quenlo
