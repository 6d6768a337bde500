#pragma once
// Translation of open-style flags into the file-creation terms of the target platform
// (access, sharing, disposition, hints). Kept free of OS headers so that the rules are
// the same, and testable, on every OS.

#include <cstdint>

namespace platform::fileio {

enum class Access { Read, Write, ReadWrite };
enum class Disposition { CreateNew, CreateAlways, OpenAlways, TruncateExisting, OpenExisting };

struct OpenPlan {
    Access access = Access::Read;
    bool shareRead = false;
    bool shareWrite = false;
    Disposition disposition = Disposition::OpenExisting;
    bool randomAccess = false;
    bool sequentialScan = false;
    bool temporaryAttribute = false;  // short-lived: keep in cache if possible
    bool deleteOnClose = false;
    bool append = false;  // move to the end after opening
};

// Returns false with err = 22 for a request the platform layer refuses (text mode).
bool planOpen(std::uint32_t flags, std::uint32_t permissions, OpenPlan& plan, int& err);

}  // namespace platform::fileio
