#pragma once
// The VM the server runs in, as JVMThread drives it: created, its class
// prepared, its main run, destroyed with the object. The program uses the
// Java VM host; tests put a VM of their own in its place.

#include <functional>
#include <memory>
#include <string>

#include "common/logger.h"
#include "jvmhost/launcher_settings.h"

namespace launcher {

class ServerVm {
public:
    virtual ~ServerVm() = default;
    virtual bool initVM(const std::string& classPath, jvmhost::LauncherSettings& settings,
                        const std::string& programDirectory, logging::Logger& log) = 0;
    virtual bool prepareClass(const char* className, int argc, const char* const* argv) = 0;
    virtual bool runClass() = 0;
};

using ServerVmFactory = std::function<std::unique_ptr<ServerVm>()>;

}  // namespace launcher
