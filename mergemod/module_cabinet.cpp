#include "mergemod/module_cabinet.h"

#include "builder/media_cabinet.h"
#include "mergemod/merge_failure.h"
#include "mergemod/scratch_folder.h"
#include "msidb/database.h"
#include "msidb/record.h"
#include "msidb/view.h"
#include "platform/cabinet_reader/cabinet_reader.h"

#include <array>
#include <fstream>
#include <map>

namespace mergemod {

namespace {

constexpr const char* kCabinetStream = "MergeModule.CABinet";

// Copies the module's cabinet stream to `path`; false when the module has none.
bool copyCabinetStream(msidb::Database& module, const std::string& path) {
    msidb::View view(module, "SELECT `Name`, `Data` FROM `_Streams` WHERE `Name` = '" + std::string(kCabinetStream) +
                                 "'");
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

}  // namespace

void repackModuleCabinet(msidb::Database& module, const std::vector<std::string>& fileOrder,
                         const std::string& cabinetPath) {
    ScratchFolder scratch("mmx");
    const std::string source = (scratch.path() / "module.cab").string();
    if (!copyCabinetStream(module, source)) {
        fail("the module has " + std::to_string(fileOrder.size()) + " files but no " + kCabinetStream + " stream");
    }
    platform::cabinet::CabinetReader reader(source);
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < reader.entries().size(); ++i) byName.emplace(reader.entries()[i].name, i);

    std::vector<std::string> extracted;
    extracted.reserve(fileOrder.size());
    for (std::size_t n = 0; n < fileOrder.size(); ++n) {
        const auto it = byName.find(fileOrder[n]);
        if (it == byName.end()) fail("the module's cabinet lacks the file '" + fileOrder[n] + "'");
        // Numbered names: File keys are not guaranteed to be good file names.
        extracted.push_back((scratch.path() / ("f" + std::to_string(n))).string());
        reader.extract(it->second, extracted.back());
    }

    MediaCabinet::Settings settings;
    settings.tempDirectory = scratch.path().string();
    MediaCabinet cabinet(cabinetPath, settings);
    cabinet.start();
    for (std::size_t n = 0; n < fileOrder.size(); ++n) cabinet.add(extracted[n], fileOrder[n]);
    cabinet.finish();
    cabinet.release();
}

}  // namespace mergemod
