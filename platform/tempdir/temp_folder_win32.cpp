/*
 * Finds the temporary folder through GetTempPathW and converts it to UTF-8 text ending with the
 * separator. createPrivateFolder hands the making of the folder to files::makePrivateDirectory and
 * throws with that call's error code when it returns an empty path.
 */
#include "platform/tempdir/temp_folder.h"

#include "platform/text/utf16.h"

#include <system_error>
#include <windows.h>

namespace platform {

std::string tempPath() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    // If the call fails or the path does not fit, the current folder ".\" is used instead.
    if (length == 0 || length > MAX_PATH) return std::string(".") + kPathSeparator;
    std::string path = text::fromWide(std::wstring_view(buffer, length));
    if (path.back() != kPathSeparator) path += kPathSeparator;
    return path;
}

std::string createPrivateFolder(std::string_view prefix) {
    int error = 0;
    std::string folder = files::makePrivateDirectory(tempPath(), std::string(prefix), error);
    if (folder.empty()) {
        throw std::system_error(error, std::generic_category(),
                                "cannot create a folder like " + tempPath() + std::string(prefix) + "XXXXXX");
    }
    return folder + kPathSeparator;
}

}  // namespace platform
