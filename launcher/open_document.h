#pragma once

#include <string>

namespace launcher {

// Opens `path` through the desktop's association for it; failing that, in the
// program registered for its kind (the registry's file associations), else in
// the desktop's opener. True when a program was started.
bool openDocument(const std::string& path);

// The program registered for the document's extension, as its command's
// first word; empty when the registry has none.
std::string registeredHandler(const std::string& path);

}  // namespace launcher
