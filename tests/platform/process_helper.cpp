// The child program of the process tests. Modes (all texts UTF-8), found as
// the first known word after the program name:
//   args FILE ARG...    writes each ARG followed by a NUL byte to FILE
//   cwd FILE            writes the current folder to FILE
//   tick FILE           appends a byte to FILE every 20 ms, for a minute at most
//   spawn-ticker FILE   starts "tick FILE" as its own child, then sleeps a minute
//   exit-now FILE       ends through exitNow(7) while a thread still runs; at a
//                       normal exit it would write FILE
#include "common/thread/sync.h"
#include "common/thread/thread.h"
#include "platform/process/process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include "platform/text/utf16.h"
#endif

namespace {

using testsupport::utf8Path;

std::string g_exitMarker;  // read by the exit handler, which takes no argument

void writeExitMarker() { std::ofstream(utf8Path(g_exitMarker)) << "normal exit"; }

class Blocked : public thread::Thread {
public:
    void run() override { m_never.wait(); }

private:
    thread::SyncEvent m_never{false, true};
};

bool isMode(const std::string& word) {
    for (const char* mode : {"args", "cwd", "tick", "spawn-ticker", "exit-now"}) {
        if (word == mode) return true;
    }
    return false;
}

int run(std::vector<std::string> args) {
    // An unquoted program path with blanks reaches a Windows program split at
    // its blanks: the mode is the first known word after the program name.
    std::size_t at = 1;
    while (at < args.size() && !isMode(args[at])) ++at;
    if (at + 1 >= args.size()) return 2;
    args.erase(args.begin() + 1, args.begin() + static_cast<std::ptrdiff_t>(at));
    const std::string& mode = args[1];
    const std::filesystem::path file = utf8Path(args[2]);
    if (mode == "args") {
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 3; i < args.size(); ++i) out << args[i] << '\0';
        return out ? 0 : 1;
    }
    if (mode == "cwd") {
        std::ofstream(file, std::ios::binary) << testsupport::utf8Text(std::filesystem::current_path());
        return 0;
    }
    if (mode == "tick") {
        for (int i = 0; i < 3000; ++i) {
            std::ofstream(file, std::ios::binary | std::ios::app) << 'x';
            thread::sleep(20);
        }
        return 0;
    }
    if (mode == "spawn-ticker") {
        int error = 0;
        if (!platform::process::Process::start({args[0], "tick", args[2]}, "", error)) return 1;
        thread::sleep(60000);
        return 0;
    }
    if (mode == "exit-now") {
        g_exitMarker = args[2];
        std::atexit(writeExitMarker);
        static Blocked blocked;  // a thread nobody can stop
        blocked.start();
        platform::process::exitNow(7);
    }
    return 2;
}

}  // namespace

#ifdef _WIN32
// The wide entry: the arguments as sent, not as the ANSI code page would read them.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(platform::text::fromWide(argv[i]));
    return run(args);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv, argv + argc)); }
#endif
