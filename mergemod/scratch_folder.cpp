#include "mergemod/scratch_folder.h"

#include "mergemod/merge_failure.h"
#include "platform/files/file_system.h"
#include "platform/tempdir/temp_folder.h"

#include <system_error>

namespace mergemod {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    try {
        m_path = platform::createPrivateFolder(prefix);
    } catch (const std::system_error& error) {
        fail(std::string("cannot create a temporary folder: ") + error.what());
    }
}

// A leftover temporary folder is not worth failing a merge for: removal is best effort.
ScratchFolder::~ScratchFolder() { platform::files::removeTree(m_path); }

}  // namespace mergemod
