// The custom-action entry point that Windows Installer calls.
#pragma once

#include "platform/msi/msi.h"

#if defined(_WIN32)
// Exported by tavrin.def under its plain name; an export attribute would add "RunLaunchers@4".
#define DISPATCHER_CUSTOM_ACTION extern "C" UINT __stdcall
#else
#define DISPATCHER_CUSTOM_ACTION extern "C" __attribute__((visibility("default"))) UINT
#endif

// Extracts the Java dispatcher and a copy of this library into the temporary
// folder, runs the dispatcher in a Java VM inside the installer process with
// the installer handle and the package database, logs to "jcainstall.log" in
// APPDIR (echoed to standard error) and removes the extracted files. Returns
// 0 in every case: Java actions never fail the installation.
DISPATCHER_CUSTOM_ACTION RunLaunchers(MSIHANDLE hInstall);
