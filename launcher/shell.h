#pragma once

namespace launcher {

// The program: start-up, the main window and its message loop. Returns the
// process's exit code.
int runShell(int argc, char** argv);

}  // namespace launcher
