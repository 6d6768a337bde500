/*
 * Adapts the Java VM host's invoker to the ServerVm interface. Each override forwards its
 * arguments unchanged to the one JVMInvoker the object owns, and JVMThread calls them in the order
 * initVM, prepareClass, runClass.
 */
#include "launcher/java_server_vm.h"

#include "jvmhost/jvm_invoker.h"

namespace launcher {

namespace {

class JavaServerVm final : public ServerVm {
public:
    bool initVM(const std::string& classPath, jvmhost::LauncherSettings& settings, const std::string& programDirectory,
                logging::Logger& log) override {
        return m_invoker.initVM(classPath, settings, programDirectory, log);
    }
    bool prepareClass(const char* className, int argc, const char* const* argv) override {
        return m_invoker.prepareClass(className, argc, argv);
    }
    bool runClass() override { return m_invoker.runClass(); }

private:
    jvmhost::JVMInvoker m_invoker;
};

}  // namespace

std::unique_ptr<ServerVm> makeJavaServerVm() { return std::make_unique<JavaServerVm>(); }

}  // namespace launcher
