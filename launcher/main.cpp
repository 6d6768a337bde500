/*
 * Passes the command line to runShell and exits with its result.
 */
#include "launcher/shell.h"

int main(int argc, char** argv) { return launcher::runShell(argc, argv); }
