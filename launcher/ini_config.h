#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "jvmhost/launcher_settings.h"

namespace launcher {

// The launcher's settings: sections of keyed entries read from the built-in
// text or the additional ".lvs" file. Lookups take the first entry of a key.
// Every operation holds the object's lock, so the worker threads may read
// while another thread asks for a section.
class IniConfig final : public jvmhost::LauncherSettings {
public:
    static constexpr int kErrorOpen = 1;
    static constexpr int kErrorNoSection = 3;
    static constexpr int kErrorNoKey = 4;
    // Longest line the reader accepts; a longer one ends the text.
    static constexpr std::size_t kMaxLine = 1023;

    void loadText(std::string_view text);
    bool loadFile(const std::string& path);

    std::string getValue(const std::string& section, const std::string& key) override;
    std::string getValueOr(const std::string& section, const std::string& key, const std::string& fallback) override;
    Entries getSection(const std::string& section) override;

    int lastError() const;

private:
    using Section = std::multimap<std::string, std::string>;

    void parse(std::string_view text);  // caller holds m_lock

    mutable std::mutex m_lock;
    std::map<std::string, Section> m_sections;
    int m_lastError = 0;
};

// A flag setting is on only when its text is exactly "1".
bool isFlagSet(const std::string& value);

// Replaces every "%product%" by `product`, left to right.
std::string substituteProduct(std::string text, const std::string& product);

}  // namespace launcher
