/*
 * Installs a package's files from its cabinets into the resolved component folders and creates its
 * CreateFolder folders. installFiles reads the Component, CreateFolder, Media and File tables and
 * sorts the Media and File rows by sequence number. It then walks both lists together, so each
 * Media row takes the files whose sequence is at most its LastSequence and above the previous
 * row's. For each Media row with files, openCabinet either extracts an embedded "#" stream into
 * the work folder or points to a cabinet file beside the package, and cabinet entries are matched
 * to File keys by name.
 */
#include "tools/installer-host/file_install.h"

#include "platform/cabinet_reader/cabinet_reader.h"
#include "tools/installer-host/directory_paths.h"
#include "tools/installer-host/install_error.h"
#include "tools/installer-host/package_tables.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace installer_host {
namespace {

namespace fs = std::filesystem;

// One Media row: the highest file sequence it holds, and its cabinet, which is a "#" stream name,
// a file name, or empty.
struct Media {
    int lastSequence = 0;
    std::string cabinet;
};

// Looks up a resolved directory; user only shapes the error message, naming the row that refers to
// the missing key.
const std::string& folderOf(const std::map<std::string, std::string>& folders, const std::string& directory,
                            const std::string& user) {
    const auto it = folders.find(directory);
    if (it == folders.end()) throw InstallError(user + " names the unknown directory \"" + directory + "\"");
    return it->second;
}

void makeFolder(const std::string& path) {
    std::error_code error;
    // create_directories reports no error when the folder already exists, so components that share
    // a folder can call this repeatedly.
    fs::create_directories(path, error);
    if (error) throw InstallError("cannot create the folder " + path + ": " + error.message());
}

// The cabinet of a Media row as a file the reader can open.
std::unique_ptr<platform::cabinet::CabinetReader> openCabinet(msidb::Database& database, const Media& media,
                                                              const std::string& packageSource,
                                                              const std::string& workFolder) {
    std::string path;
    if (media.cabinet.starts_with("#")) {
        const std::string stream = media.cabinet.substr(1);
        // The file is named after LastSequence, so Media rows with different LastSequence values
        // never overwrite each other's extracted cabinet.
        path = workFolder + "cabinet-" + std::to_string(media.lastSequence) + ".cab";
        if (!extractStream(database, "SELECT `Name`, `Data` FROM `_Streams` WHERE `Name` = ?", stream, 2, path)) {
            throw InstallError("the package has no cabinet stream \"" + stream + "\"");
        }
    } else {
        // A plain cabinet name is looked up in the folder of the package path given to
        // installFiles.
        path = (fs::path(packageSource).parent_path() / media.cabinet).string();
    }
    try {
        // Any std::exception from the reader is rewrapped with the cabinet name as the Media row
        // gives it.
        return std::make_unique<platform::cabinet::CabinetReader>(path);
    } catch (const std::exception& error) {
        throw InstallError("cannot read the cabinet " + media.cabinet + ": " + error.what());
    }
}

}  // namespace

InstallCounts installFiles(msidb::Database& database, const std::map<std::string, std::string>& folders,
                           const std::string& packageSource, const std::string& workFolder, std::ostream& out) {
    InstallCounts counts;
    std::map<std::string, std::string> componentFolder;
    for (const auto& row : readRows(database, "Component", "SELECT `Component`, `Directory_` FROM `Component`", 2)) {
        // Every component's directory is resolved first, so an unknown Directory_ fails before any
        // file is written.
        componentFolder[row[0]] = folderOf(folders, row[1], "the component " + row[0]);
    }

    for (const auto& row :
         readRows(database, "CreateFolder", "SELECT `Directory_`, `Component_` FROM `CreateFolder`", 2)) {
        makeFolder(folderOf(folders, row[0], "a CreateFolder row of " + row[1]));
        out << "created folder " << folders.at(row[0]) << '\n';
        ++counts.folders;
    }

    std::vector<Media> media;
    for (const auto& row : readRows(database, "Media", "SELECT `LastSequence`, `Cabinet` FROM `Media`", 2)) {
        media.push_back({toInteger(row[0], "LastSequence"), row[1]});
    }
    std::sort(media.begin(), media.end(),
              [](const Media& a, const Media& b) { return a.lastSequence < b.lastSequence; });

    struct File {
        std::string key, component, name;
        int sequence;
    };
    std::vector<File> files;
    for (const auto& row :
         readRows(database, "File", "SELECT `File`, `Component_`, `FileName`, `Sequence` FROM `File`", 4)) {
        files.push_back({row[0], row[1], targetName(row[2]), toInteger(row[3], "File sequence")});
    }
    // std::sort is not stable, so files with equal sequence numbers may install in either order;
    // they still fall on the same Media row.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.sequence < b.sequence; });

    std::size_t next = 0;
    for (const auto& disk : media) {
        std::vector<const File*> onDisk;
        while (next < files.size() && files[next].sequence <= disk.lastSequence) onDisk.push_back(&files[next++]);
        // A Media row that receives no files is skipped without opening its cabinet, even if that
        // cabinet is missing.
        if (onDisk.empty()) {
            continue;
        }
        if (disk.cabinet.empty()) {
            throw InstallError("the file " + onDisk.front()->key +
                               " is not in a cabinet (uncompressed sources are "
                               "not supported)");
        }
        const auto cabinet = openCabinet(database, disk, packageSource, workFolder);
        std::map<std::string, std::size_t> entries;
        // emplace keeps the first entry when a name repeats; File keys, not file names, are
        // matched against entry names.
        for (std::size_t i = 0; i < cabinet->entries().size(); ++i) entries.emplace(cabinet->entries()[i].name, i);
        for (const File* file : onDisk) {
            const auto component = componentFolder.find(file->component);
            if (component == componentFolder.end()) {
                throw InstallError("the file " + file->key + " belongs to the unknown component " + file->component);
            }
            const auto entry = entries.find(file->key);
            if (entry == entries.end()) {
                throw InstallError("the file " + file->key + " is not in the cabinet " + disk.cabinet);
            }
            // Folders are created file by file, so apart from CreateFolder rows only folders that
            // receive a file are made.
            makeFolder(component->second);
            const std::string target = component->second + file->name;
            try {
                cabinet->extract(entry->second, target);
            } catch (const std::exception& error) {
                throw InstallError("cannot install the file " + file->key + " as " + target + ": " + error.what());
            }
            out << "installed " << target << '\n';
            ++counts.files;
        }
    }
    // Files whose sequence is above every LastSequence are never reached by the loop; the first
    // such file is reported.
    if (next < files.size()) {
        throw InstallError("the file " + files[next].key + " (sequence " + std::to_string(files[next].sequence) +
                           ") is on no Media row");
    }
    return counts;
}

}  // namespace installer_host
