// A new folder for one test under the system's temporary folder, removed with
// its contents afterwards; with UTF-8 names on every system.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace testsupport {

inline std::filesystem::path utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class ScratchDir {
public:
    // `stem` (UTF-8) begins the folder's name.
    explicit ScratchDir(const std::string& stem) {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / utf8Path(stem + "-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                m_path = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot create a scratch folder");
    }
    ~ScratchDir() {
        std::error_code ignored;  // a test must not fail while cleaning up
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The UTF-8 path of `name` (UTF-8) inside the folder.
    std::string file(const std::string& name) const { return utf8Text(m_path / utf8Path(name)); }

private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
