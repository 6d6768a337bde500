// The Java custom actions of a package: the dispatcher jar and the
// custom-action library in the Binary table with the custom action that
// starts them (once per build), and per action its JavaAction row and jar.
#pragma once

#include "builder/build_context.h"

#include <string>

namespace quenlo {

// Writes the action `action` of `type` implemented by `className` in the jar
// at `jarPath`, after the support rows when the build has none yet. Failures
// raise msidb::MsiException with the builder's message. The support rows
// count as added only once all of them are written, so a build whose
// Templates folder lacks a file fails at every call; a missing jar is found
// before anything of its action is written.
void addJavaAction(BuildContext& context, const std::string& action, int type, const std::string& jarPath,
                   const std::string& className);

}  // namespace quenlo
