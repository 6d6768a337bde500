#include "mergemod/scratch_folder.h"

#include "mergemod/merge_failure.h"

#include <random>

namespace mergemod {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / (prefix + std::to_string(random() % 100000000000ULL));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
        if (ec) fail("cannot create a temporary folder in '" + base.string() + "': " + ec.message());
    }
    fail("cannot find a free temporary folder name in '" + base.string() + "'");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;  // a leftover temporary folder is not worth failing a merge for
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace mergemod
