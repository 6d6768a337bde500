// Built-in registry contents for keys that no export file defines.
//
// Each provider adds the keys of one subject to the tree; the export file is
// applied afterwards, so a key it defines replaces the provider's values and
// a key it removes ("[-...]") takes the provider's keys below it along. To add
// a subject, write its provider in a file of its own and list it in defaults.cpp.
#pragma once

#include "platform/registry/key_tree.h"

#include <span>

namespace platform::registry {

using DefaultsProvider = void (*)(KeyTree& tree);

std::span<const DefaultsProvider> defaultsProviders();

// HKEY_LOCAL_MACHINE\Software\JavaSoft\Java Runtime Environment: the installed
// JDK (JAVA_HOME, else the system's default java) as the current version, its
// RuntimeLib the JDK's libjvm.so.
void addJavaSoftDefaults(KeyTree& tree);

// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE:
// an installed Chromium-family browser started with a private profile of its
// own (see browser_defaults.cpp); no key when none is installed.
void addBrowserDefaults(KeyTree& tree);

}  // namespace platform::registry
