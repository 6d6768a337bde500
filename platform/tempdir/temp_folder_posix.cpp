/*
 * Finds the temporary folder from TMPDIR, falling back to /tmp, and always ends it with the
 * separator. It then creates a new folder under it with mkdtemp, which replaces the six X's and
 * makes the folder readable only by its owner.
 */
#include "platform/tempdir/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace platform {

std::string tempPath() {
    const char* variable = std::getenv("TMPDIR");
    std::string path = (variable != nullptr && *variable != '\0') ? variable : "/tmp";
    if (path.back() != kPathSeparator) path += kPathSeparator;
    return path;
}

std::string createPrivateFolder(std::string_view prefix) {
    std::string pattern = tempPath();
    pattern.append(prefix).append("XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp rewrites the X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot create a folder like " + pattern);
    }
    return std::string(buffer.data()) + kPathSeparator;
}

}  // namespace platform
