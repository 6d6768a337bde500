#pragma once
// A private folder under the system's temporary directory, removed with its contents.

#include <string>

namespace mergemod {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends with the path separator.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace mergemod
