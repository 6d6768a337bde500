// A private folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Paths from and to UTF-8 text on every system (on Windows the native text is UTF-16).
inline std::filesystem::path utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class TempDir {
public:
    // `stem` (UTF-8) begins the folder's name.
    explicit TempDir(const std::string& stem = "quenlo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The UTF-8 path of `name` (UTF-8) inside the folder.
    std::string file(const std::string& name) const { return utf8Text(m_path / utf8Path(name)); }

private:
    std::filesystem::path m_path;
};

// Runs a shell command; returns its standard output. Fails the test on a non-zero exit.
std::string run(const std::string& command);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);

}  // namespace testsupport
