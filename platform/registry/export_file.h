// Registry export files ("REGEDIT4" and "Windows Registry Editor Version 5.00").
#pragma once

#include "platform/registry/key_tree.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// Applies an export file's contents to `tree`: "[key]" defines a key (its
// first definition replaces the values `tree` had for it), "[-key]" removes a
// key with everything below it, "name"=- removes a value. UTF-16 files (with
// their byte-order mark) are read as UTF-8 text. Returns one message per
// problem ("line N: ..."); a line with a problem is skipped, the rest applied.
// A text without a known header applies nothing.
std::vector<std::string> applyExportText(std::string_view contents, KeyTree& tree);

}  // namespace platform::registry
