// The host against a real VM. A process holds one VM: the first runInstance of
// a test creates it, later ones join it.
#include "jvmhost/jvm_invoker.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testsupport::ScopedEnv;

namespace {

// Stores each log call as one entry, with "(null)" for null text, so tests can compare exact
// sequences.
class LinesLogger : public logging::Logger {
public:
    void log(const char* text) noexcept override { lines.emplace_back(text ? text : "(null)"); }
    std::vector<std::string> lines;
};

// Passed to every runInstance. The probe echoes it as the last field of its output line.
const std::string kLibraryPath = "/opt/libs/";

// The two option lines the host logs when it creates the VM, in this order.
std::vector<std::string> optionLines() {
    return {std::string("classpath option:-Djava.class.path=") + PROBE_JAR,
            "library path option:-Djava.library.path=" + kLibraryPath};
}

// a is taken by value, so the caller's vector stays unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(JVMInvoker, CreatesTheVmRunsTheInstanceAndJoinsTheVmLater) {
    testsupport::TempDir dir;
    ScopedEnv out("PROBE_OUT", dir.file("probe.out"));
    LinesLogger log;
    jvmhost::JVMInvoker host(log);
    // 0x80000001 narrowed to int32 is -2147483647, which the probe prints before the second
    // handle, 7.
    EXPECT_TRUE(host.runInstance(nullptr, PROBE_JAR, kLibraryPath, "com.norvo.jvmhost.it.Probe",
                                 static_cast<std::int32_t>(0x80000001u), 7));
    ASSERT_FALSE(log.lines.empty());
    // Only the first line depends on the machine (where libjvm.so lives). The lines after it must
    // match exactly.
    EXPECT_THAT(log.lines[0], ::testing::MatchesRegex("jvmpath=.*/libjvm\\.so"));
    const std::vector<std::string> runLines = {"  try to find class com/norvo/jvmhost/it/Probe",
                                               "  try to find class constructor", "  try to create instance",
                                               "  JVMThread:try run()", "  JVMThread:runClass() exit"};
    EXPECT_THAT(std::vector<std::string>(log.lines.begin() + 1, log.lines.end()),
                ElementsAreArray(concat(optionLines(), runLines)));
    // Handles above 2^31 arrive as negative longs.
    EXPECT_EQ(testsupport::readFile(dir.file("probe.out")), "-2147483647 7 " + kLibraryPath + "\n");

    // A second host in the process, on another thread, joins the running VM and runs the class again.
    LinesLogger second;
    // A plain bool is enough: join() orders the thread's write before the read below.
    bool ranAgain = false;
    std::thread([&] {
        jvmhost::JVMInvoker again(second);
        // The class name here is in slash form. The jar is not needed because the running VM
        // already has the probe on its class path.
        ranAgain = again.runInstance(nullptr, "/ignored.jar", kLibraryPath, "com/norvo/jvmhost/it/Probe", 1, 2);
    }).join();
    EXPECT_TRUE(ranAgain);
    EXPECT_THAT(second.lines, ::testing::Contains("  A Java VM already runs in this process: using it"));
    EXPECT_EQ(second.lines.back(), "  JVMThread:runClass() exit");
    EXPECT_EQ(testsupport::readFile(dir.file("probe.out")),
              "-2147483647 7 " + kLibraryPath + "\n1 2 " + kLibraryPath + "\n");
    static_cast<void>(host);  // destroyed last: it created the VM
}

TEST(JVMInvoker, JavaFailuresAreDescribedClearedAndReportedFalse) {
    const std::string failed = "  JVMThread:runClass() failed(exception occured)";
    const struct {
        const char* className;
        std::vector<std::string> lines;
    } cases[] = {
        {"com.norvo.jvmhost.it.Missing", {"  try to find class com/norvo/jvmhost/it/Missing", failed}},
        {"com.norvo.jvmhost.it.NoHandles",
         {"  try to find class com/norvo/jvmhost/it/NoHandles", "  try to find class constructor",
          "  try to create instance", failed}},
        {"com.norvo.jvmhost.it.FailingConstructor",
         {"  try to find class com/norvo/jvmhost/it/FailingConstructor", "  try to find class constructor",
          "  try to create instance", failed}},
        {"com.norvo.jvmhost.it.FailingRun",
         {"  try to find class com/norvo/jvmhost/it/FailingRun", "  try to find class constructor",
          "  try to create instance", "  JVMThread:try run()", failed}},
        {"com.norvo.jvmhost.it.NoRun",
         {"  try to find class com/norvo/jvmhost/it/NoRun", "  try to find class constructor",
          "  try to create instance", "  JVMThread:try run()", failed}},
    };
    // Hosts are kept alive so that later cases join the VM the first one created.
    std::vector<std::unique_ptr<jvmhost::JVMInvoker>> hosts;  // the first one owns the VM
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        LinesLogger log;
        hosts.push_back(std::make_unique<jvmhost::JVMInvoker>(log));
        EXPECT_FALSE(hosts.back()->runInstance(nullptr, PROBE_JAR, kLibraryPath, c.className, 1, 2));
        // Checked first, so taking the last c.lines.size() entries stays in range.
        ASSERT_GE(log.lines.size(), c.lines.size());
        EXPECT_THAT(std::vector<std::string>(log.lines.end() - c.lines.size(), log.lines.end()),
                    ElementsAreArray(c.lines));
        // The VM is fit for the next case: nothing pending.
        ASSERT_NE(hosts.back()->env(), nullptr);
        // No pending exception means the host cleared the Java failure before returning false.
        EXPECT_FALSE(hosts.back()->env()->ExceptionCheck());
    }
    while (!hosts.empty()) hosts.pop_back();  // joiners first, the creator last
}

// Each way of failing to load a VM must log exactly the given lines, return false and leave vm()
// null.
TEST(JVMInvoker, NoRuntimeNoVm) {
    testsupport::TempDir dir;
    // A registry whose Java runtime entry names a library that does not exist.
    testsupport::writeFile(dir.file("nowhere.reg"),
                           "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment]\n"
                           "\"CurrentVersion\"=\"1.8\"\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment\\1.8]\n"
                           "\"RuntimeLib\"=\"/nowhere/libjvm.so\"\n");
    // A registry file that deletes the whole JavaSoft key, so no runtime is listed.
    testsupport::writeFile(dir.file("none.reg"), "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\Software\\JavaSoft]\n");
    const struct {
        const char* name;
        const char* registry;
        const char* jvmPath;
        std::vector<std::string> lines;
    } cases[] = {
        {"registry points nowhere",
         "nowhere.reg",
         nullptr,
         {"jvmpath=/nowhere/libjvm.so", "Could not load the JVM dll"}},
        {"no runtime in the registry", "none.reg", nullptr, {"Could not load the JVM dll"}},
        {"explicit path before the registry", "", "/nowhere/else.so", {"Could not load the JVM dll"}},
        {"library without the entry point",
         "",
         DYNLIB_WITHOUT_ENTRY,
         {"Could not find the JNI_CreateJavaVM entry point"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases with no registry file set the variable to an empty string. With an explicit
        // jvmPath, no jvmpath line is logged.
        ScopedEnv registry("NORVO_REGISTRY", *c.registry ? dir.file(c.registry) : std::string());
        LinesLogger log;
        jvmhost::JVMInvoker host(log);
        EXPECT_FALSE(host.runInstance(c.jvmPath, PROBE_JAR, kLibraryPath, "com.norvo.jvmhost.it.Probe", 1, 2));
        EXPECT_THAT(log.lines, ElementsAreArray(c.lines));
        EXPECT_EQ(host.vm(), nullptr);
    }
}
