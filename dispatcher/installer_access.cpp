/*
 * Reads from a running installation and its package: a directory's resolved target path through
 * two MsiGetTargetPathA calls, and a Binary row's stream written to a file.
 */
#include "dispatcher/installer_access.h"

#include "msidb/msi_exception.h"
#include "msidb/record.h"
#include "msidb/view.h"
#include "platform/files/file_system.h"

#include <vector>

namespace dispatcher {

std::string targetPath(MSIHANDLE install, const std::string& folder) {
    // First call: the length only (the result is ERROR_MORE_DATA when the folder exists).
    char probe[1] = {'\0'};
    DWORD size = 0;
    static_cast<void>(MsiGetTargetPathA(install, folder.c_str(), probe, &size));
    // One extra element holds the terminator the reported size leaves out; a failed probe leaves
    // size 0 and a one-byte buffer.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    DWORD capacity = size + 1;
    if (MsiGetTargetPathA(install, folder.c_str(), buffer.data(), &capacity) != ERROR_SUCCESS) return {};
    return std::string(buffer.data());
}

void extractBinary(msidb::Database& database, const std::string& name, const std::string& path) {
    {
        // Created (or emptied) even when no row follows.
        platform::files::AppendFile created;
        if (created.open(path) != 0) throw msidb::MsiException("Cannot create the file " + path, 0);
    }
    msidb::Record parameters;
    parameters.create(1);
    parameters.setString(1, name);
    msidb::View view(database, "SELECT * FROM Binary WHERE Name = ?", parameters);
    // Only the first matching row is read; a zero handle means no row, so the file stays empty.
    const MSIHANDLE fetched = view.fetch();
    if (fetched != 0) {
        const msidb::Record row(fetched);
        row.readStreamToFile(2, path);
    }
    view.close();
}

}  // namespace dispatcher
