#pragma once
// The entry of a windowed program. The platform's own entry point (main on
// Linux; wWinMain on Windows, which has no console and hands over a UTF-16
// command line) calls programEntry with the command line split into UTF-8
// arguments, the program's path first.

namespace platform::window_host {

// Defined by the program; its result is the process's exit code.
int programEntry(int argc, char** argv);

}  // namespace platform::window_host
