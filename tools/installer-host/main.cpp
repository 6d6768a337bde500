// installer-host PACKAGE TARGETDIR [NAME=VALUE ...]
//
// Installs a package into a folder and runs its custom actions the way
// Windows Installer runs them, on a private copy of the package: the
// session's properties and resolved folders, the files from the package's
// cabinets, the CreateFolder folders, then the library custom actions of the
// InstallExecuteSequence.
#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/msi_handle.h"
#include "platform/msi/session.h"
#include "platform/tempdir/temp_folder.h"
#include "tools/installer-host/custom_actions.h"
#include "tools/installer-host/directory_paths.h"
#include "tools/installer-host/file_install.h"
#include "tools/installer-host/install_error.h"
#include "tools/installer-host/package_tables.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using namespace installer_host;

// 2 is for a malformed command line and 1 for any failure during installation; install returns 0
// on success.
constexpr int kUsageExit = 2;
constexpr int kFailureExit = 1;

// The private folder of one run, removed with everything in it at the end.
class WorkFolder {
public:
    // The folder exists from construction on; names are appended to its path directly, as with
    // "package.msi".
    WorkFolder() : m_path(platform::createPrivateFolder("installer-host-")) {}
    ~WorkFolder() {
        std::error_code ignored;  // what cannot be removed stays in the temporary folder
        fs::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

void setProperty(MSIHANDLE session, const std::string& name, const std::string& value) {
    if (MsiSetPropertyA(session, name.c_str(), value.c_str()) != ERROR_SUCCESS) {
        throw InstallError("cannot set the property " + name);
    }
}

// The steps must run in this order: properties feed directory resolution, the resolved folders
// feed the session and file installation, and custom actions run last, after the files are in
// place and the session holds every property and folder.
int install(const std::string& package, const std::string& targetArgument, const Properties& commandLine) {
    std::error_code error;
    // With an error code, is_regular_file returns false instead of throwing when the package is
    // missing.
    if (!fs::is_regular_file(package, error)) throw InstallError("the package " + package + " is not a file");
    fs::create_directories(targetArgument, error);
    if (error) throw InstallError("cannot create the target folder " + targetArgument + ": " + error.message());
    // The path is made absolute and normalised, then given a trailing '/' so folder names can be
    // appended: "out/./x" becomes "<current folder>/out/x/".
    std::string targetRoot = fs::absolute(targetArgument).lexically_normal().string();
    if (targetRoot.back() != '/') targetRoot += '/';

    WorkFolder work;
    // The database is opened on this copy, so changes made through the session and actions are
    // written to the copy, not to the package path given on the command line.
    const std::string copy = work.path() + "package.msi";
    // copy_file fails when the target already exists; the work folder is new for each run.
    fs::copy_file(package, copy, error);
    if (error) throw InstallError("cannot copy the package " + package + ": " + error.message());

    // optional lets the database be constructed inside the try block while it stays alive for the
    // rest of install.
    std::optional<msidb::Database> database;
    try {
        database.emplace(copy, msidb::OpenMode::Transact);
    } catch (const msidb::MsiException& failure) {
        throw InstallError("cannot open the package " + package + ": " + failure.what());
    }

    // Later writes win: the standard folders, then the Property table, then NAME=VALUE arguments,
    // and TARGETDIR last, so any TARGETDIR from the table or command line is replaced by the
    // target argument.
    Properties properties = standardFolders(targetRoot);
    for (const auto& row : readRows(*database, "Property", "SELECT `Property`, `Value` FROM `Property`", 2)) {
        properties[row[0]] = row[1];
    }
    for (const auto& [name, value] : commandLine) properties[name] = value;
    properties["TARGETDIR"] = targetRoot;

    std::vector<DirectoryRow> directories;
    for (const auto& row :
         readRows(*database, "Directory", "SELECT `Directory`, `Directory_Parent`, `DefaultDir` FROM `Directory`", 3)) {
        directories.push_back({row[0], row[1], row[2]});
    }
    const auto folders = resolveDirectories(directories, properties);

    msidb::MsiHandle session;
    // session owns the handle filled in through receive(); the call is given the database's own
    // handle.
    if (QuenloSessionOpen(database->handle(), session.receive()) != ERROR_SUCCESS) {
        throw InstallError("cannot open an installer session on the package");
    }
    // Every property, including the standard folders, is copied into the session before any file
    // is installed or action runs.
    for (const auto& [name, value] : properties) setProperty(session.get(), name, value);
    for (const auto& [key, path] : folders) {
        if (QuenloSessionSetFolderPath(session.get(), key.c_str(), path.c_str()) != ERROR_SUCCESS) {
            throw InstallError("cannot set the folder of " + key);
        }
        std::cout << "folder " << key << " = " << path << '\n';
    }

    // The package path given on the command line is passed, so external cabinets are found beside
    // it; embedded ones are extracted into the work folder.
    const InstallCounts counts = installFiles(*database, folders, package, work.path(), std::cout);
    const std::size_t actions = runCustomActions(*database, session.get(), work.path(), std::cout);
    std::cout << "Installation finished: " << counts.files << " files, " << counts.folders << " folders, " << actions
              << " custom actions run" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: installer-host PACKAGE TARGETDIR [NAME=VALUE ...]\n";
        return kUsageExit;
    }
    Properties commandLine;
    // Arguments from the third on must be NAME=VALUE with a non-empty NAME; VALUE may be empty,
    // and a later duplicate NAME replaces an earlier one.
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        if (equals == 0 || equals == std::string::npos) {
            std::cerr << "installer-host: \"" << argument << "\" is not NAME=VALUE\n";
            return kUsageExit;
        }
        commandLine[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    try {
        return install(argv[1], argv[2], commandLine);
    } catch (const std::exception& failure) {
        // Flushing stdout first puts the progress lines printed so far ahead of the error message
        // when both streams go to one console.
        std::cout.flush();
        std::cerr << "installer-host: " << failure.what() << "\n"
                  << "Installation failed: " << kFatalError << " (fatal error)" << std::endl;
    }
    return kFailureExit;
}
