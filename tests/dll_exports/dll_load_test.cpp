// quenlo.dll and tavrin.dll load in a Windows process (under Wine here) with no Java
// VM present, and every name a Java VM or Windows Installer looks up resolves. The
// builder's natives are called through their exported names on paths that touch
// neither the JNIEnv nor the receiver: a wrong argument size or calling convention
// would unbalance the stack.
#include "platform/dynlib/dynamic_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The build tree's Unix paths as Wine sees them: the Unix root is drive Z:.
std::string windowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

platform::DynamicLibrary load(const char* unixPath) {
    std::string error;
    auto library = platform::DynamicLibrary::load(windowsPath(unixPath), &error);
    if (!library) throw std::runtime_error(std::string("cannot load ") + unixPath + ": " + error);
    return std::move(*library);
}

void expectResolves(const platform::DynamicLibrary& library, const std::vector<std::string>& names) {
    for (const std::string& name : names) EXPECT_NE(library.symbol(name.c_str()), nullptr) << name;
}

}  // namespace

TEST(DllExports, QuenloLoadsAndItsNativesRunWithTheStandardCallingConvention) {
    const platform::DynamicLibrary quenlo = load(QUENLO_DLL);
    const std::string prefix = "_Java_com_norvo_builder_controller_Quenlo_";
    expectResolves(quenlo, {prefix + "init@20", prefix + "addFile@28", prefix + "setSummaryInfo@36",
                            prefix + "addFeature@40", prefix + "addMergeModuleFull@24", prefix + "flush@8"});
    // The linker's own spellings are not exported.
    EXPECT_EQ(quenlo.symbol("Java_com_norvo_builder_controller_Quenlo_flush@8"), nullptr);
    EXPECT_EQ(quenlo.symbol("Java_com_norvo_builder_controller_Quenlo_flush"), nullptr);

    using SetImitMode = void(__stdcall*)(void*, void*, std::int32_t);
    using NoArguments = void(__stdcall*)(void*, void*);
    const auto setImitMode = quenlo.function<SetImitMode>((prefix + "setImitMode@12").c_str());
    const auto flush = quenlo.function<NoArguments>((prefix + "flush@8").c_str());
    const auto terminate = quenlo.function<NoArguments>((prefix + "terminate@8").c_str());
    ASSERT_TRUE(setImitMode && flush && terminate);
    // Level 10 and above: every gated native returns before looking at its arguments.
    for (int round = 0; round < 100; ++round) {
        setImitMode(nullptr, nullptr, 10);
        flush(nullptr, nullptr);
        terminate(nullptr, nullptr);
    }
}

TEST(DllExports, TavrinLoadsWithoutAJavaVm) {
    const platform::DynamicLibrary tavrin = load(TAVRIN_DLL);
    expectResolves(tavrin,
                   {"RunLaunchers", "_Java_com_norvo_ca_Tavrin_init@24", "_Java_com_norvo_ca_Tavrin_fillActions@12",
                    "_Java_com_norvo_ca_Tavrin_extractJar@12", "_Java_com_norvo_ca_Tavrin__1getProperty@12",
                    "_Java_com_norvo_ca_Tavrin__1setProperty@16", "_Java_com_norvo_ca_Tavrin__1getPath@12"});
    EXPECT_EQ(tavrin.symbol("RunLaunchers@4"), nullptr);
}
