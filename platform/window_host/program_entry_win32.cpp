#include "platform/window_host/program_entry.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

#include "platform/text/utf16.h"

namespace {

struct LocalRelease {
    void operator()(wchar_t** memory) const { ::LocalFree(memory); }
};

}  // namespace

// The Windows GUI entry: the command line is split as the C runtime would,
// but in UTF-16, so that no argument passes through the system's code page.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalRelease> split(::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    if (split) {
        for (int i = 0; i < count; ++i) arguments.push_back(platform::text::fromWide(split.get()[i]));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return platform::window_host::programEntry(static_cast<int>(arguments.size()), argv.data());
}
