// Merge benchmark helper.
//   merge-bench module OUT.msm COUNT [reversed]
//       a merge module of COUNT small files in 40 folders; its cabinet follows the File
//       Sequence, or with "reversed" runs against it, so that the merge must re-pack it
//   merge-bench run PACKAGE MODULE RUNS FEATURE DIR
//       merges MODULE into fresh copies of PACKAGE; prints the median of RUNS runs of the
//       whole procedure the natives run, and of its parts: merging the rows (open, merge,
//       commit) and re-packing the module's cabinet.
#include "builder/media_cabinet.h"
#include "builder/merge_module_support.h"
#include "msidb/database.h"
#include "msidb/tables.h"
#include "msidb/view.h"
#include "platform/merge/merge_module.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace pm = platform::merge;
using Clock = std::chrono::steady_clock;

// Every key in the module ends in this id: the folders bdNN, the components bcNNNN and the files
// bfNNNN.
constexpr const char* kId = "Bench.0A1B2C3D_4E5F_4A6B_8C7D_9E0F1A2B3C4D";
constexpr int kFolders = 40;

// Runs a statement for its effect. A View is built on the SQL and closed at once, with no rows
// fetched.
void exec(msidb::Database& db, const std::string& sql) { msidb::View(db, sql).close(); }

std::string text(std::mt19937& random) {
    static const char* words[] = {"merge", "module", "table", "row", "cabinet", "file", "folder", "feature"};
    std::string s;
    // The target length is 1024 + 0..3071 bytes. Whole words are appended until it is reached, so
    // a result can run slightly past it. One separator in nine is a newline.
    const std::size_t size = 1024 + random() % 3072;
    while (s.size() < size) s += std::string(words[random() % 8]) + (random() % 9 ? " " : "\n");
    return s;
}

int makeModule(const std::string& out, int count, bool reversed) {
    // The payload folder and any old output are removed first, so Create starts from nothing. The
    // payload is removed again at the end.
    const fs::path payload = fs::path(out).parent_path() / "module-payload";
    fs::remove_all(payload);
    fs::create_directories(payload);
    fs::remove(out);
    msidb::Database db(out, msidb::OpenMode::Create);
    exec(db,
         "CREATE TABLE `ModuleSignature` (`ModuleID` CHAR(72) NOT NULL, `Language` SHORT NOT NULL, "
         "`Version` CHAR(32) NOT NULL PRIMARY KEY `ModuleID`, `Language`)");
    exec(db,
         "CREATE TABLE `ModuleComponents` (`Component` CHAR(72) NOT NULL, `ModuleID` CHAR(72) NOT NULL, "
         "`Language` SHORT NOT NULL PRIMARY KEY `Component`, `ModuleID`, `Language`)");
    exec(db,
         "CREATE TABLE `Directory` (`Directory` CHAR(72) NOT NULL, `Directory_Parent` CHAR(72), "
         "`DefaultDir` CHAR(255) NOT NULL LOCALIZABLE PRIMARY KEY `Directory`)");
    exec(db,
         "CREATE TABLE `Component` (`Component` CHAR(72) NOT NULL, `ComponentId` CHAR(38), "
         "`Directory_` CHAR(72) NOT NULL, `Attributes` SHORT NOT NULL, `Condition` CHAR(255), "
         "`KeyPath` CHAR(72) PRIMARY KEY `Component`)");
    exec(db,
         "CREATE TABLE `File` (`File` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, "
         "`FileName` CHAR(255) NOT NULL LOCALIZABLE, `FileSize` LONG NOT NULL, `Version` CHAR(72), "
         "`Language` CHAR(20), `Attributes` SHORT, `Sequence` LONG NOT NULL PRIMARY KEY `File`)");
    exec(db, std::string("INSERT INTO `ModuleSignature` (`ModuleID`, `Language`, `Version`) VALUES ('") + kId +
                 "', 1033, '1.0')");
    exec(db, "INSERT INTO `Directory` (`Directory`, `DefaultDir`) VALUES ('TARGETDIR', 'SourceDir')");
    for (int d = 0; d < kFolders; ++d) {
        char sql[256];
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO `Directory` (`Directory`, `Directory_Parent`, `DefaultDir`) VALUES "
                      "('bd%02d.%s', 'TARGETDIR', 'part%02d')",
                      d, kId, d);
        exec(db, sql);
    }
    quenlo::MediaCabinet cabinet((fs::path(out).parent_path() / "module.cab").string());
    cabinet.start();
    // The fixed seed makes every module of a given count identical.
    std::mt19937 random(7);
    std::vector<std::pair<std::string, std::string>> files;  // source, key
    for (int i = 0; i < count; ++i) {
        char key[96], sql[640];
        std::snprintf(key, sizeof key, "bf%04d.%s", i, kId);
        const std::string data = text(random);
        const std::string source = (payload / std::to_string(i)).string();
        std::ofstream(source, std::ios::binary) << data;
        // The arguments are filled in order: the random value, i, i % kFolders, kId and the key.
        // File 45 gets the last GUID group 00000000002D and folder bd05.
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `KeyPath`) "
                      "VALUES ('bc%04d.%s', '{%08X-0000-4000-8000-%012X}', 'bd%02d.%s', 0, '%s')",
                      i, kId, static_cast<unsigned>(random()), i, i % kFolders, kId, key);
        exec(db, sql);
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO `ModuleComponents` (`Component`, `ModuleID`, `Language`) VALUES ('bc%04d.%s', "
                      "'%s', 1033)",
                      i, kId, kId);
        exec(db, sql);
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, `Sequence`) VALUES "
                      "('%s', 'bc%04d.%s', 'file%04d.txt', %zu, %d)",
                      key, i, kId, i, data.size(), i + 1);
        // The Sequence is i + 1, so the File table numbers its files from 1 to count in key order.
        exec(db, sql);
        files.emplace_back(source, key);
    }
    // files is in Sequence order. Reversing it adds bf(count-1) to the cabinet first.
    if (reversed) std::reverse(files.begin(), files.end());
    for (const auto& [source, key] : files) cabinet.add(source, key);
    cabinet.finish();
    cabinet.release();
    // The cabinet is finished and released before its file is saved as the MergeModule.CABinet
    // stream. Once committed, the loose cabinet file is removed.
    msidb::StreamsTable(db).save(msidb::StreamRow("MergeModule.CABinet", cabinet.path()));
    db.commit();
    db.close();
    fs::remove_all(payload);
    fs::remove(cabinet.path());
    return 0;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// v is taken by value, so sorting leaves the caller's samples untouched. An even count averages
// the two middle values, so {1, 2, 3, 4} gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The exception carries the step name and the engine's own error text. main catches it and exits
// with 1.
void check(pm::HRESULT hr, pm::MergeEngine& engine, const char* step) {
    if (pm::failed(hr)) throw std::runtime_error(std::string(step) + ": " + engine.errorDescription());
}

int run(const std::string& package, const std::string& module, int runs, const std::string& feature,
        const std::string& dir) {
    const fs::path work = fs::path(package).parent_path() / "merge-runs";
    fs::create_directories(work);
    const std::string copy = (work / "package.msi").string(), cab = (work / "module.cab").string();
    std::vector<double> total, rows, cabinet;
    for (int i = 0; i < runs; ++i) {
        // Each run copies the package fresh twice, once for the whole procedure and once for the
        // timed steps, so both start from the same untouched package.
        fs::copy_file(package, copy, fs::copy_options::overwrite_existing);
        auto t0 = Clock::now();
        quenlo::mergeModuleIntoPackage(copy, module.c_str(), feature.c_str(), dir.c_str());
        total.push_back(seconds(t0));

        fs::copy_file(package, copy, fs::copy_options::overwrite_existing);
        std::unique_ptr<pm::MergeEngine> engine;
        check(pm::createMergeEngine(engine), *engine, "create");
        // Creating the engine is left out of the timings.
        t0 = Clock::now();
        check(engine->openDatabase(copy), *engine, "openDatabase");
        check(engine->openModule(module, 1033), *engine, "openModule");
        check(engine->merge(feature, dir), *engine, "merge");
        double r = seconds(t0);
        t0 = Clock::now();
        check(engine->extractCab(cab), *engine, "extractCab");
        cabinet.push_back(seconds(t0));
        t0 = Clock::now();
        check(engine->closeModule(), *engine, "closeModule");
        check(engine->closeDatabase(true), *engine, "closeDatabase");
        // The rows time is open and merge plus both closes. The cabinet time is the extraction
        // alone.
        rows.push_back(r + seconds(t0));
        std::printf("   run %d: whole merge %.3f s (rows %.3f s, cabinet %.3f s)\n", i + 1, total.back(), rows.back(),
                    cabinet.back());
    }
    // rest is worked out from medians, so it is an estimate. The parts' medians need not add up to
    // the whole, and rest can come out negative.
    std::printf("merge median of %d: whole %.3f s, rows %.3f s, cabinet %.3f s, rest (embedding) %.3f s\n", runs,
                median(total), median(rows), median(cabinet), median(total) - median(rows) - median(cabinet));
    fs::remove_all(work);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        // A non-numeric COUNT or RUNS makes std::stoi throw, which ends as exit code 1.
        if ((args.size() == 3 || (args.size() == 4 && args[3] == "reversed")) && args[0] == "module")
            return makeModule(args[1], std::stoi(args[2]), args.size() == 4);
        if (args.size() == 6 && args[0] == "run") return run(args[1], args[2], std::stoi(args[3]), args[4], args[5]);
        std::fprintf(stderr,
                     "usage: merge-bench module OUT.msm COUNT [reversed] | run PACKAGE MODULE RUNS FEATURE DIR\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "merge-bench: %s\n", e.what());
        return 1;
    }
}
