#include "dispatcher/run_launchers.h"

#include "common/file_logger.h"
#include "dispatcher/installer_access.h"
#include "jvmhost/jvm_invoker.h"
#include "msidb/database.h"
#include "msidb/msi_handle.h"
#include "platform/files/file_system.h"
#include "platform/tempdir/temp_folder.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace {

constexpr const char* kLogName = "jcainstall.log";
constexpr const char* kDispatcherClass = "com.norvo.ca.Tavrin";

// Removal failures (a file the VM still holds, for instance) are not reported.
void removeQuietly(const std::string& path) { static_cast<void>(platform::files::removeFile(path)); }

// The 32-bit handle as the VM host passes it on: its bits as a signed value.
std::int32_t asSigned(MSIHANDLE handle) { return static_cast<std::int32_t>(handle); }

}  // namespace

DISPATCHER_CUSTOM_ACTION RunLaunchers(MSIHANDLE hInstall) {
    logging::FileLogger logger(logging::FileLogger::Echo::StandardError);
    try {
        // The active database is a handle of our own; the wrapper never closes it, its owner does.
        msidb::MsiHandle active(MsiGetActiveDatabase(hInstall));
        std::optional<msidb::Database> database(std::in_place, active.get());
        const std::string appPath = dispatcher::targetPath(hInstall, "APPDIR");
        logger.open((appPath + kLogName).c_str());

        const std::string tmpDir = platform::tempPath();
        const std::string jarPath = tmpDir + "jorvet.jar";
        const std::string dllPath = tmpDir + "tavrin.dll";
        try {
            logger.logf("extract jorvet jar to %s", jarPath.c_str());
            dispatcher::extractBinary(*database, "jorvet", jarPath);
            logger.logf("extract tavrin DLL to %s", dllPath.c_str());
            dispatcher::extractBinary(*database, "tavrin", dllPath);

            jvmhost::JVMInvoker host(logger);
            // The result is in the host's lines; a failure does not fail the installation.
            static_cast<void>(host.runInstance(nullptr, jarPath, tmpDir, kDispatcherClass, asSigned(hInstall),
                                               asSigned(database->handle())));
            // The VM cannot be created twice in a process: it stays for the next call.
            host.leaveVmRunning();
        } catch (const std::exception& error) {
            logger.logf("Java action dispatcher failed: %s", error.what());
        }

        logger.log("delete database");
        database.reset();
        active.reset();
        removeQuietly(jarPath);
        removeQuietly(dllPath);
        logger.log("Java action dispatcher finished");
    } catch (const std::exception& error) {
        logger.logf("Java action dispatcher failed: %s", error.what());
    } catch (...) {
        logger.log("Java action dispatcher failed");
    }
    return ERROR_SUCCESS;
}
