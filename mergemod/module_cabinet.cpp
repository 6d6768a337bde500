#include "mergemod/module_cabinet.h"

#include "builder/media_cabinet.h"
#include "mergemod/merge_failure.h"
#include "mergemod/scratch_folder.h"
#include "msidb/database.h"
#include "msidb/record.h"
#include "msidb/view.h"
#include "platform/cabinet_reader/cabinet_reader.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <map>

namespace mergemod {

namespace {

constexpr const char* kCabinetStream = "MergeModule.CABinet";

// Copies the module's cabinet stream to `path`; false when the module has none.
bool copyCabinetStream(msidb::Database& module, const std::string& path) {
    msidb::View view(module,
                     "SELECT `Name`, `Data` FROM `_Streams` WHERE `Name` = '" + std::string(kCabinetStream) + "'");
    msidb::Record row;
    if (!view.fetch(row)) {
        view.close();
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::array<char, 65536> buffer{};
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        row.readStream(2, buffer.data(), size);
        if (size == 0) break;
        out.write(buffer.data(), size);
    }
    out.close();
    if (!out) fail("cannot write the module's cabinet to '" + path + "'");
    view.close();
    return true;
}

bool holdsExactly(const platform::cabinet::CabinetReader& reader, const std::vector<std::string>& fileOrder) {
    const auto& entries = reader.entries();
    if (entries.size() != fileOrder.size()) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != fileOrder[i]) return false;
    }
    return true;
}

}  // namespace

void repackModuleCabinet(msidb::Database& module, const std::vector<std::string>& fileOrder,
                         const std::string& cabinetPath) {
    ScratchFolder scratch("mmx");
    const std::string source = scratch.path() + "module.cab";
    if (!copyCabinetStream(module, source)) {
        fail("the module has " + std::to_string(fileOrder.size()) + " files but no " + kCabinetStream + " stream");
    }
    platform::cabinet::CabinetReader reader(source);
    // Already what the package needs (the usual case: a module's cabinet follows its
    // Sequence): it goes in as it is, as the system's component hands it out.
    if (holdsExactly(reader, fileOrder)) {
        std::error_code ec;
        std::filesystem::copy_file(source, cabinetPath, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) fail("cannot write the module's cabinet to '" + cabinetPath + "': " + ec.message());
        return;
    }
    // Numbered names: File keys are not guaranteed to be good file names.
    std::vector<std::string> extracted(fileOrder.size());
    std::map<std::string, std::size_t> wanted;
    for (std::size_t n = 0; n < fileOrder.size(); ++n) {
        wanted.emplace(fileOrder[n], n);
        extracted[n] = scratch.path() + "f" + std::to_string(n);
    }
    // In the cabinet's own order: libmspack decompresses a folder from its start whenever
    // an extraction goes backwards, which for a reversed cabinet costs quadratic time.
    std::vector<bool> found(fileOrder.size(), false);
    for (std::size_t i = 0; i < reader.entries().size(); ++i) {
        const auto it = wanted.find(reader.entries()[i].name);
        if (it == wanted.end() || found[it->second]) continue;
        reader.extract(i, extracted[it->second]);
        found[it->second] = true;
    }
    for (std::size_t n = 0; n < fileOrder.size(); ++n) {
        if (!found[n]) fail("the module's cabinet lacks the file '" + fileOrder[n] + "'");
    }

    quenlo::MediaCabinet::Settings settings;
    settings.tempDirectory = scratch.path();
    quenlo::MediaCabinet cabinet(cabinetPath, settings);
    cabinet.start();
    for (std::size_t n = 0; n < fileOrder.size(); ++n) cabinet.add(extracted[n], fileOrder[n]);
    cabinet.finish();
    cabinet.release();
}

}  // namespace mergemod
