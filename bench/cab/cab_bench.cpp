// Cabinet writer against gcab: the JDK corpus side by side, per-file cost as the file
// count grows, and peak memory for large payloads. Run: cab_bench [--corpus DIR]
// [--only corpus|scaling|memory]. Needs gcab on the PATH; writes scratch data under
// $TMPDIR. CPU times are given beside wall times, since a busy machine skews the latter.

#include "cab/cabinet_writer.h"
#include "platform/fileio/system_file_io.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Result of one timed run, filled by runChild or writeOurs. When ok is false, printRow prints only
// "failed", and writeOurs leaves every other field zero. maxRssKb is set only by runChild, from
// the child's rusage. bytes is set only once the cabinet is known to exist.
struct RunResult {
    double seconds = 0;
    double cpuSeconds = 0;
    std::uint64_t bytes = 0;
    long maxRssKb = 0;
    bool ok = false;
};

// Regular files under `root`, following links, as paths relative to it.
std::vector<std::string> listFiles(const fs::path& root, std::uint64_t& total) {
    std::vector<std::string> files;
    total = 0;
    // The error_code overloads make an entry that cannot be examined count as not regular and get
    // skipped, instead of throwing out of the walk. Directory links are descended because of
    // follow_directory_symlink.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
        std::error_code ec;
        if (!it->is_regular_file(ec)) continue;
        files.push_back(fs::relative(it->path(), root).string());
        total += it->file_size(ec);
    }
    // Sorting gives one fixed order, so ours and gcab receive the same file list in the same
    // sequence and runs can be compared.
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `argv` in `dir` and measures wall time and the child's peak memory.
RunResult runChild(const std::vector<std::string>& argv, const fs::path& dir) {
    RunResult result;
    // The clock starts before fork, so the wall time includes the fork and exec of the child as
    // well as its work.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Exit code 126 means the chdir failed and 127 means the exec failed. Both are non-zero,
        // so either one leaves ok false.
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        // execvp takes non-const char pointers, hence the const_cast. The strings stay alive in
        // the child's copy of argv until the exec replaces the process.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // gcab warns on standard error about every link it refuses (it stores a
        // linked file under its target's name once); the summary says enough.
        const int devnull = ::open("/dev/null", O_WRONLY);
        // Both stdout and stderr go to /dev/null. If /dev/null cannot be opened, the child keeps
        // the parent's streams.
        if (devnull >= 0) dup2(devnull, 1), dup2(devnull, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the rusage of this one child only. If the fork or the wait fails, the result
    // is returned all zero with ok false.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.maxRssKb = usage.ru_maxrss;
    result.cpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal is not WIFEXITED, so it counts as failed even though its times
    // were recorded.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Our writer, in this process: every file of `files` (relative to `root`).
double cpuNow() {
    // RUSAGE_SELF covers every thread of this process, so the writer's worker threads are
    // included. The difference between two readings is the CPU spent in between.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes all files into `out` inside this process and times it. Each failure prints its step to
// stderr and returns an all-zero result.
RunResult writeOurs(const fs::path& root, const std::vector<std::string>& files, const fs::path& out, unsigned threads,
                    const fs::path& tempDir, int level = 6) {
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuNow();
    {
        platform::fileio::SystemFileIo io(tempDir.string());
        cab::CabinetParameters params;
        params.maxCabinetSize = 1000000000;
        params.folderThreshold = 1000000000;
        params.cabinetPath = out.string();
        cab::CabinetError error;
        cab::WriterOptions options;
        options.threads = threads;
        options.level = level;
        cab::CabinetHooks hooks;
        auto writer = cab::CabinetWriter::create(error, params, io, options);
        if (!writer) {
            std::fprintf(stderr, "create: %s\n", cab::describe(error).c_str());
            return result;
        }
        for (const std::string& f : files) {
            // Each file is read from root/f and stored under its relative name f, the same names
            // gcab receives.
            if (!writer->addFile((root / f).string(), f, false, cab::compression::Mszip, hooks)) {
                std::fprintf(stderr, "add %s: %s\n", f.c_str(), cab::describe(writer->error()).c_str());
                return result;
            }
        }
        if (!writer->flushCabinet(false, hooks)) {
            std::fprintf(stderr, "flush: %s\n", cab::describe(writer->error()).c_str());
            return result;
        }
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = cpuNow() - cpuStart;
    // The size is read only after the writer has been destroyed. It is the size of the finished
    // cabinet on disk.
    result.bytes = fs::file_size(out);
    result.ok = true;
    return result;
}

RunResult writeGcab(const fs::path& root, const std::vector<std::string>& files, const fs::path& out) {
    // gcab runs with root as its working directory and gets the relative names, so both cabinets
    // store the same names.
    std::vector<std::string> argv = {"gcab", "-c", "-z", out.string()};
    argv.insert(argv.end(), files.begin(), files.end());
    RunResult result = runChild(argv, root);
    // The output size is read only on success, because a failed gcab run may leave no file behind.
    if (result.ok) result.bytes = fs::file_size(out);
    return result;
}

// Text with some structure, varied enough that deflate cannot just repeat it.
void generate(const fs::path& path, std::uint64_t size, std::uint32_t seed) {
    // words holds 20 entries, which matches rng() % 20. Each pass builds a fresh chunk of at least
    // 1 MiB from the same generator, so chunks do not repeat. The last chunk is cut to fit. For a
    // size of 1500, n = min(about 1048576, 1500) = 1500. The same seed always gives the same file.
    static const char* const words[] = {"public ", "class ",  "static ",  "void ", "return ", "import ", "java.",
                                        "util.",   "String ", "int ",     "new ",  "if (",    ") {\n",   "}\n",
                                        "    ",    "final ",  "private ", "this.", "null",    "; "};
    std::mt19937 rng(seed);
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    std::uint64_t written = 0;
    while (written < size) {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            chunk += words[rng() % 20];
            // About one word in sixteen is followed by a random decimal number.
            if (rng() % 16 == 0) chunk += std::to_string(rng());
        }
        const std::uint64_t n = std::min<std::uint64_t>(chunk.size(), size - written);
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

void printRow(const char* who, const RunResult& r, std::uint64_t input) {
    if (!r.ok) {
        std::printf("  %-22s failed\n", who);
        return;
    }
    // Throughput is input bytes over wall seconds. ratio is output over input, so 50 MB in and
    // 12.5 MB out gives 0.25.
    std::printf("  %-24s %7.2f s wall %7.2f s cpu %7.1f MB/s %12llu bytes  ratio %.4f\n", who, r.seconds, r.cpuSeconds,
                input / 1e6 / r.seconds, static_cast<unsigned long long>(r.bytes),
                static_cast<double>(r.bytes) / static_cast<double>(input));
}

// Runs when the program is started with --child-write. It writes with 2 threads and keeps
// temporary files beside the output. Its exit code becomes the parent's ok flag, so only this
// process's peak memory is measured.
int childWrite(const char* dir, const char* out) {
    std::uint64_t total = 0;
    const auto files = listFiles(dir, total);
    const RunResult r = writeOurs(dir, files, out, 2, fs::path(out).parent_path());
    return r.ok ? 0 : 1;
}

// 1. The corpus, side by side: our default, other levels, one thread, gcab.
void runCorpus(const fs::path& corpus, const fs::path& scratch) {
    std::uint64_t total = 0;
    const auto files = listFiles(corpus, total);
    std::printf("Corpus %s: %zu files, %.1f MB\n", corpus.c_str(), files.size(), total / 1e6);
    const cab::WriterOptions defaults;
    // The default level uses both 2 and 1 threads, and every other level uses 2 threads only. gcab
    // runs once, right after the default level. If the default level is also one of 4, 5, 6 or 9,
    // that level is measured a second time.
    for (const int level : {defaults.level, 4, 5, 6, 9}) {
        for (const unsigned threads : {2u, 1u}) {
            if (level != defaults.level && threads == 1) continue;
            const std::string label = "ours, level " + std::to_string(level) + ", " + std::to_string(threads) +
                                      (threads == 1 ? " thread" : " threads");
            printRow(label.c_str(), writeOurs(corpus, files, scratch / "ours.cab", threads, scratch, level), total);
            // Each cabinet is removed before the next run, so every writer starts with no output
            // present.
            fs::remove(scratch / "ours.cab");
        }
        if (level == defaults.level) {
            printRow("gcab -c -z", writeGcab(corpus, files, scratch / "gcab.cab"), total);
            fs::remove(scratch / "gcab.cab");
        }
    }
}

// 2. Per-file cost as the number of files grows.
void runScaling(const fs::path& scratch) {
    // Each file size is minSize + rng() % spread. A spread of 3584 gives 512 to 4095 bytes. A
    // spread of 1 always gives exactly 100 bytes, because rng() % 1 is 0.
    struct Series {
        const char* label;
        std::uint64_t minSize, spread;
    };
    for (const Series& series : {Series{"Small text files (0.5-4 KB each)", 512, 3584},
                                 Series{"Tiny text files (100 bytes each: the per-file overhead)", 100, 1}}) {
        std::printf("\n%s: time per file, wall / cpu\n", series.label);
        for (const unsigned count : {1000u, 5000u, 20000u}) {
            const fs::path dir = scratch / ("small-" + std::to_string(count));
            fs::create_directories(dir);
            std::vector<std::string> names;
            std::uint64_t bytes = 0;
            // Seeding with count makes a given count get the same sizes every time. File i's
            // content comes from seed i.
            std::mt19937 rng(count);
            for (unsigned i = 0; i < count; ++i) {
                names.push_back("f" + std::to_string(i) + ".txt");
                const std::uint64_t size = series.minSize + rng() % series.spread;
                generate(dir / names.back(), size, i);
                bytes += size;
            }
            const RunResult ours = writeOurs(dir, names, scratch / "small-ours.cab", 2, scratch);
            const RunResult gcab = writeGcab(dir, names, scratch / "small-gcab.cab");
            // Per-file cost is seconds * 1e6 / count. For example, 2.5 s over 5000 files is 500 us
            // per file.
            std::printf(
                "  %6u files, %5.1f MB: ours %6.1f / %6.1f us/file, %9llu bytes   gcab %6.1f / %6.1f us/file, "
                "%9llu bytes\n",
                count, bytes / 1e6, ours.seconds * 1e6 / count, ours.cpuSeconds * 1e6 / count,
                static_cast<unsigned long long>(ours.bytes), gcab.seconds * 1e6 / count, gcab.cpuSeconds * 1e6 / count,
                static_cast<unsigned long long>(gcab.bytes));
            // Both series use the same small-COUNT folder names, so each folder and both cabinets
            // are removed before the next count.
            fs::remove_all(dir);
            fs::remove(scratch / "small-ours.cab");
            fs::remove(scratch / "small-gcab.cab");
        }
    }
}

// 3. Peak memory of a separate process writing large payloads.
void runMemory(const fs::path& self, const fs::path& scratch) {
    std::printf("\nPeak memory (maxrss of the writing process)\n");
    for (const std::uint64_t mb : {100ull, 1024ull}) {
        const fs::path dir = scratch / ("payload-" + std::to_string(mb));
        fs::create_directories(dir);
        // The 1024 MiB payload is split into 8 parts of 1024 * 1048576 / 8 = 134217728 bytes each.
        // The 100 MiB payload stays as one file.
        const std::uint64_t pieces = mb >= 1024 ? 8 : 1;
        std::vector<std::string> gcabArgs;
        for (std::uint64_t i = 0; i < pieces; ++i) {
            gcabArgs.push_back("part" + std::to_string(i));
            generate(dir / gcabArgs.back(), mb * 1048576 / pieces, static_cast<std::uint32_t>(i + mb));
        }
        const fs::path ours = scratch / "mem-ours.cab", gcab = scratch / "mem-gcab.cab";
        // Our writer runs as a fresh copy of this program in --child-write mode. Its peak memory
        // therefore comes from wait4 and excludes the parent's own memory.
        const RunResult o = runChild({self.string(), "--child-write", dir.string(), ours.string()}, scratch);
        const std::uint64_t oursBytes = o.ok ? fs::file_size(ours) : 0;
        fs::remove(ours);
        // The gcab command is put in front of the part names, and gcab runs inside dir, so those
        // names are relative.
        gcabArgs.insert(gcabArgs.begin(), {"gcab", "-c", "-z", gcab.string()});
        const RunResult g = runChild(gcabArgs, dir);
        const std::uint64_t gcabBytes = g.ok ? fs::file_size(gcab) : 0;
        fs::remove(gcab);
        // A failed run reports 0 bytes, which makes its ratio 0.
        const double payload = static_cast<double>(mb * 1048576);
        std::printf(
            "  %5llu MB payload: ours %6.1f MB maxrss, %6.2f s, ratio %.3f   gcab %6.1f MB maxrss, %6.2f s, "
            "ratio %.3f\n",
            static_cast<unsigned long long>(mb), o.maxRssKb / 1024.0, o.seconds, oursBytes / payload,
            g.maxRssKb / 1024.0, g.seconds, gcabBytes / payload);
        fs::remove_all(dir);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines appear as results come in
    fs::path corpus = "/usr/lib/jvm/java-17-openjdk-amd64";
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --child-write is honoured only with two arguments after it. It returns at once and
        // ignores the remaining options.
        if (arg == "--child-write" && i + 2 < argc) return childWrite(argv[i + 1], argv[i + 2]);
        if (arg == "--corpus" && i + 1 < argc) {
            corpus = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--corpus DIR] [--only corpus|scaling|memory]\n", argv[0]);
            return 2;
        }
    }
    // On Linux this path resolves to the running binary, which runMemory starts again as its
    // child.
    const fs::path self = fs::canonical("/proc/self/exe");
    // The process id in the folder name keeps concurrent runs apart. An --only value other than
    // the three names runs no section.
    const fs::path scratch = fs::temp_directory_path() / ("cab-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    if (only.empty() || only == "corpus") runCorpus(corpus, scratch);
    if (only.empty() || only == "scaling") runScaling(scratch);
    if (only.empty() || only == "memory") runMemory(self, scratch);
    fs::remove_all(scratch);
    return 0;
}
