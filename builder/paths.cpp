#include "builder/paths.h"

#include <optional>

namespace quenlo {
namespace {

namespace files = platform::files;

// Only a platform whose separator is the backslash knows "\\server\share".
constexpr bool kHasUncPaths = kPathSeparator == '\\';

bool createOne(const std::string& path) { return files::createDirectory(path) == 0; }

// Where to look for the separators that end the parents to create: after
// the root, the drive, or a UNC path's share; from the start for a relative
// path, whose first component may be created itself. None when the path
// names no directory beneath its root or share.
std::optional<std::string::size_type> parentSearchStart(const std::string& path) {
    if (kHasUncPaths && path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const auto afterServer = path.find('\\', 2);
        if (afterServer == std::string::npos) return std::nullopt;
        const auto afterShare = path.find('\\', afterServer + 1);
        if (afterShare == std::string::npos) return std::nullopt;
        return afterShare + 1;
    }
    const bool rooted = path.starts_with(kPathSeparator) || (kHasUncPaths && path.size() >= 2 && path[1] == ':');
    if (!rooted) return 0;
    const auto first = path.find(kPathSeparator);
    if (first == std::string::npos) return std::nullopt;
    return first + 1;
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.ends_with(kPathSeparator)) return folder + name;
    return folder + kPathSeparator + name;
}

std::string templateFilePath(const std::string& baseDir, const std::string& name) {
    return baseDir + kPathSeparator + "Templates" + kPathSeparator + name;
}

bool isDirectory(const std::string& path) { return files::lookUp(path).kind == files::EntryKind::Directory; }

bool createDirectoryWithParents(const std::string& requested) {
    std::string path = requested;
    if (path.ends_with(kPathSeparator)) path.pop_back();
    if (createOne(path)) return true;

    const auto start = parentSearchStart(path);
    if (!start) return false;
    for (auto at = path.find(kPathSeparator, *start); at != std::string::npos; at = path.find(kPathSeparator, at + 1)) {
        // A parent that already exists, or one that fails here, shows in the
        // final creation; nothing to decide on the way.
        static_cast<void>(createOne(path.substr(0, at)));
    }
    return createOne(path);
}

}  // namespace quenlo
