/*
 * Turns open-style flags and permission bits into an OpenPlan. Access comes from the two access
 * bits, sharing from the permissions, and disposition from create, exclusive and truncate; the
 * remaining bits become hints.
 */
#include "platform/fileio/open_plan.h"

#include "platform/fileio/file_io.h"

namespace platform::fileio {

bool planOpen(std::uint32_t flags, std::uint32_t permissions, OpenPlan& plan, int& err) {
    // Binary data only: a text-mode translation layer would silently change cabinet bytes.
    if (flags & open_flag::Text) {
        err = error_number::Invalid;
        return false;
    }
    plan = OpenPlan{};
    // Both access bits set (3) is not a known mode and falls back to read.
    switch (flags & open_flag::AccessMask) {
        case open_flag::WriteOnly:
            plan.access = Access::Write;
            break;
        case open_flag::ReadWrite:
            plan.access = Access::ReadWrite;
            break;
        default:
            plan.access = Access::Read;
            break;
    }
    // Read-only opens always let others read.
    plan.shareRead = (permissions & permission::Read) != 0 || plan.access == Access::Read;
    plan.shareWrite = (permissions & permission::Write) != 0;

    const bool create = (flags & open_flag::Create) != 0;
    const bool truncate = (flags & open_flag::Truncate) != 0;
    if (create) {
        // Exclusive wins over truncate: Create|Exclusive|Truncate gives CreateNew, Create|Truncate
        // gives CreateAlways and Create alone gives OpenAlways.
        if (flags & open_flag::Exclusive)
            plan.disposition = Disposition::CreateNew;
        else if (truncate)
            plan.disposition = Disposition::CreateAlways;
        else
            plan.disposition = Disposition::OpenAlways;
        plan.temporaryAttribute = (flags & open_flag::ShortLived) != 0;
        plan.deleteOnClose = (flags & open_flag::Temporary) != 0;
    } else {
        // Without Create, the ShortLived and Temporary bits are ignored.
        plan.disposition = truncate ? Disposition::TruncateExisting : Disposition::OpenExisting;
    }
    plan.randomAccess = (flags & open_flag::Random) != 0;
    plan.sequentialScan = (flags & open_flag::Sequential) != 0;
    plan.append = (flags & open_flag::Append) != 0;
    return true;
}

}  // namespace platform::fileio
