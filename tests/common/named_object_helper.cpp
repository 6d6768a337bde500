// Opens a named semaphore or event made by another process and signals it:
//   named_object_helper semaphore NAME COUNT | event NAME 1
// Exit code 0 when done, 1 when the object could not be opened or signalled.
#include "common/thread/sync.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: named_object_helper semaphore|event NAME COUNT\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    try {
        if (kind == "semaphore") {
            thread::Semaphore semaphore(argv[2]);
            semaphore.unlock(std::atoi(argv[3]));
        } else if (kind == "event") {
            thread::SyncEvent event(argv[2]);
            event.set();
        } else {
            std::fprintf(stderr, "unknown kind %s\n", argv[1]);
            return 2;
        }
    } catch (const thread::GenericError& error) {
        std::fprintf(stderr, "%s: %s\n", error.className, error.message);
        return 1;
    }
    return 0;
}
