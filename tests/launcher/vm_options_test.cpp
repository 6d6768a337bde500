/*
 * Checks how the VM host turns ini settings into VM options. It covers the maximum heap computed
 * from physical memory, the ordered option list, and the test that the initial heap does not
 * exceed the maximum. It also covers where the VM library is looked up. maxHeap loads text under a
 * [webserver] header and asks maximumHeapText for the result at a given memory size.
 */
#include "jvmhost/launcher_vm_options.h"
#include "launcher/ini_config.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/launcher/test_log.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

std::string maxHeap(const std::string& settings, std::uint64_t megabytes) {
    launcher::IniConfig config;
    config.loadText("[webserver]\n" + settings);
    return jvmhost::maximumHeapText(config, megabytes);
}

TEST(VmOptionsTest, MaximumHeapFromPhysicalMemory) {
    struct Case {
        const char* settings;
        std::uint64_t megabytes;
        const char* heap;
    };
    // With no settings the result is 96 below 96 MB. From 96 to 256 MB it is 0.7 of memory
    // truncated, so 200 gives 140 and 256 gives 179.2, shown as 179. Above 256 MB it is 256. The
    // coefficients abc, 0 and 0.009 fall back to the default, while 0.5xyz uses its leading 0.5.
    const Case cases[] = {
        {"", 64, "96"},
        {"", 95, "96"},
        {"", 96, "67"},
        {"", 200, "140"},
        {"", 256, "179"},
        {"", 257, "256"},
        {"", 512, "256"},
        {"memoryMaxKoef=abc", 200, "140"},
        {"memoryMaxKoef=0", 200, "140"},
        {"memoryMaxKoef=0.009", 200, "140"},
        {"memoryMaxKoef=0.5xyz", 200, "100"},
        {"memoryMaxKoef=1.5", 100, "150"},
        {"memoryMaxMin=32", 10, "32"},
        {"memoryMaxMax=big", 1000, "big"},  // inserted unchecked
    };
    for (const Case& c : cases) EXPECT_EQ(maxHeap(c.settings, c.megabytes), c.heap) << c.settings << " " << c.megabytes;
}

TEST(VmOptionsTest, OptionListInOrder) {
    launcher::IniConfig config;
    config.loadText(
        "[webserver]\n"
        "memoryMin=32\n"
        "options=  -Xss1m   -Dx=y  \n"
        "[properties]\n"
        "trace=\n"
        "mode=fast\n");
    launchertest::TestLog log;
    // At 512 MB the maximum is 256. The extra options are split on whitespace and each one is
    // logged. Properties come out as -Dmode=fast then -Dtrace, and the key with an empty value
    // gets no equals sign.
    const Strings options = jvmhost::launcherVmOptions(config, "/app/lib/a.jar:./b.jar", 512, log);
    EXPECT_EQ(options, (Strings{"-Xms32m", "-Xmx256m", "-Xss1m", "-Dx=y", "-Djava.class.path=/app/lib/a.jar:./b.jar",
                                "-Dmode=fast", "-Dtrace"}));
    EXPECT_EQ(log.lines(), (Strings{"  Additional option:-Xss1m", "  Additional option:-Dx=y"}));

    launcher::IniConfig defaults;
    launchertest::TestLog quiet;
    // An empty config gives -Xms64m, and at 200 MB -Xmx140m, with nothing logged.
    EXPECT_EQ(jvmhost::launcherVmOptions(defaults, "c", 200, quiet),
              (Strings{"-Xms64m", "-Xmx140m", "-Djava.class.path=c"}));
    EXPECT_TRUE(quiet.lines().empty());
}

TEST(VmOptionsTest, InitialHeapAboveMaximumIsRefused) {
    struct Case {
        Strings options;
        bool consistent;
    };
    // Only the last -Xmx counts. The cases show that -Xmxbigm and a size in g are not compared and
    // pass as consistent.
    const Case cases[] = {
        {{"-Xms64m", "-Xmx256m"}, true},   {{"-Xms256m", "-Xmx256m"}, true},
        {{"-Xms512m", "-Xmx256m"}, false}, {{"-Xms512m", "-Xmx256m", "-Xmx1024m"}, true},  // the VM takes the last one
        {{"-Xms512m", "-Xmxbigm"}, true},  // left to the VM, which refuses it
        {{"-Xms1g", "-Xmx256m"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jvmhost::heapSizesConsistent(c.options), c.consistent) << c.options[0] << " " << c.options[1];
    }
}

TEST(VmOptionsTest, ConfiguredRuntimeComesBeforeTheRegistry) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("none.reg"), "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\Software\\JavaSoft]\r\n");
    // The library is registered only under the 1.3 key while CurrentVersion names 9.9, and the
    // test expects that 1.3 entry.
    testsupport::writeFile(dir.file("jre.reg"),
                           "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment]\r\n"
                           "\"CurrentVersion\"=\"9.9\"\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment\\1.3]\r\n"
                           "\"RuntimeLib\"=\"/registry/libjvm.so\"\r\n");
    launcher::IniConfig configured;
    configured.loadText("[webserver]\njre_path=jre/lib/server/libjvm.so\n");
    launcher::IniConfig plain;
    {
        testsupport::ScopedEnv registry("NORVO_REGISTRY", dir.file("jre.reg"));
        // A configured jre_path is joined to the base directory and takes precedence over the
        // registry.
        EXPECT_EQ(jvmhost::launcherJvmLibrary(configured, "/opt/app/"), "/opt/app/jre/lib/server/libjvm.so");
        EXPECT_EQ(jvmhost::launcherJvmLibrary(plain, "/opt/app/"), "/registry/libjvm.so");
        // 259 characters fit the path buffer; 260 are refused, not cut.
        launcher::IniConfig longest;
        longest.loadText("[webserver]\njre_path=" + std::string(250, 'j') + "\n");
        // The 9 characters of /opt/app/ plus 250 make 259, which is returned. With 251 the total
        // is 260 and the result is empty rather than cut.
        EXPECT_EQ(jvmhost::launcherJvmLibrary(longest, "/opt/app/").size(), 259u);
        launcher::IniConfig tooLong;
        tooLong.loadText("[webserver]\njre_path=" + std::string(251, 'j') + "\n");
        EXPECT_EQ(jvmhost::launcherJvmLibrary(tooLong, "/opt/app/"), "");
    }
    testsupport::ScopedEnv registry("NORVO_REGISTRY", dir.file("none.reg"));
    // With the key tree deleted and nothing configured, no library is found.
    EXPECT_EQ(jvmhost::launcherJvmLibrary(plain, "/opt/app/"), "");
}

}  // namespace
