// What an installer host needs beyond the Windows Installer API: a session
// on an open package whose properties and folder paths the host sets up, as
// Windows Installer does before it runs custom actions. The custom actions
// then see it through MsiGetActiveDatabase, MsiGetTargetPathA,
// MsiGetPropertyA and MsiSetPropertyA (platform/msi/msi.h).
#pragma once

#include "platform/msi/msi.h"

extern "C" {

// Opens a session on the database `hDatabase`; the session keeps the
// database open until the session handle is closed.
UINT QuenloSessionOpen(MSIHANDLE hDatabase, MSIHANDLE* phInstall);

// Records `szPath` (a resolved path, kept as given) as the target path of
// the directory `szFolder`.
UINT QuenloSessionSetFolderPath(MSIHANDLE hInstall, LPCSTR szFolder, LPCSTR szPath);

}  // extern "C"
