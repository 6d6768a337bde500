/*
 * On POSIX, main hands its arguments unchanged to programEntry.
 */
#include "platform/window_host/program_entry.h"

int main(int argc, char** argv) { return platform::window_host::programEntry(argc, argv); }
