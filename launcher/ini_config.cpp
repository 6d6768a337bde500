/*
 * Parses INI text into named sections of key-value pairs and answers lookups under one mutex. Each
 * loadText or successful loadFile replaces every section with those from the new text. getValue
 * records why a lookup failed in m_lastError, while getValueOr and getSection leave it unchanged.
 * A failed open keeps the previously loaded sections.
 */
#include "launcher/ini_config.h"

#include <fstream>
#include <iterator>

#include "launcher/native_path.h"

namespace launcher {

namespace {

// Only spaces and tabs are trimmed; other whitespace stays.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

void replaceAll(std::string& text, std::string_view marker, std::string_view replacement) {
    std::size_t at = 0;
    while ((at = text.find(marker, at)) != std::string::npos) {
        text.replace(at, marker.size(), replacement);
        // Skipping past the inserted text keeps a replacement that contains its own marker from
        // being expanded again.
        at += replacement.size();
    }
}

std::string decodeEscapes(std::string value) {
    // The replacements come out in the order written here, so "<br>" becomes "\n\r".
    replaceAll(value, "<br>", "\n\r");
    replaceAll(value, "<rr>", "\r\r");
    replaceAll(value, "<cr>", "\r\n");
    replaceAll(value, "<tab>", "\t");
    return value;
}

}  // namespace

void IniConfig::parse(std::string_view text) {
    // Entries that come before any header belong to the section with the empty name.
    Section* current = &m_sections[std::string()];
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line that is too long ends the parse; the entries read before it are kept.
        if (line.size() > kMaxLine) return;
        if (line.empty() || line.front() == ';') continue;

        // Repeated brackets are stripped, so "[[web]]" names the section "web". The '[' must be
        // the very first character of the line.
        if (line.front() == '[' && line.back() == ']') {
            std::string_view name = line;
            while (!name.empty() && name.front() == '[') name.remove_prefix(1);
            while (!name.empty() && name.back() == ']') name.remove_suffix(1);
            current = &m_sections[std::string(trim(name))];
            continue;
        }

        std::string_view key;
        std::string_view value = line;
        const std::size_t equals = line.find('=');
        const std::size_t comma = line.find(',');
        // A comma before the first '=', or no '=' at all, makes the whole line the value of an
        // empty key; for example, "a,b=c" is stored under the key "".
        if (equals != std::string_view::npos && !(comma != std::string_view::npos && comma < equals)) {
            key = trim(line.substr(0, equals));
            value = line.substr(equals + 1);
        }
        value = trim(value);
        while (!value.empty() && value.front() == '=') value.remove_prefix(1);
        current->emplace(std::string(key), decodeEscapes(std::string(value)));
    }
}

void IniConfig::loadText(std::string_view text) {
    std::lock_guard lock(m_lock);
    m_sections.clear();
    parse(text);
}

bool IniConfig::loadFile(const std::string& path) {
    // The file is read in binary, so a '\r' before each '\n' reaches parse and is stripped there.
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in) {
        std::lock_guard lock(m_lock);
        m_lastError = kErrorOpen;
        return false;
    }
    // The file is read before the lock is taken, so the mutex is held only while the text is
    // parsed.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::lock_guard lock(m_lock);
    m_sections.clear();
    parse(text);
    return true;
}

std::string IniConfig::getValue(const std::string& section, const std::string& key) {
    std::lock_guard lock(m_lock);
    const auto found = m_sections.find(section);
    if (found == m_sections.end()) {
        m_lastError = kErrorNoSection;
        return {};
    }
    const auto entry = found->second.find(key);
    if (entry == found->second.end()) {
        // A successful lookup does not reset m_lastError, so it keeps the last failure.
        m_lastError = kErrorNoKey;
        return {};
    }
    return entry->second;
}

std::string IniConfig::getValueOr(const std::string& section, const std::string& key, const std::string& fallback) {
    std::lock_guard lock(m_lock);
    const auto found = m_sections.find(section);
    if (found == m_sections.end()) return fallback;
    const auto entry = found->second.find(key);
    return entry == found->second.end() ? fallback : entry->second;
}

IniConfig::Entries IniConfig::getSection(const std::string& section) {
    std::lock_guard lock(m_lock);
    // A missing section is created empty by this lookup and yields no entries.
    const Section& entries = m_sections[section];
    return Entries(entries.begin(), entries.end());
}

int IniConfig::lastError() const {
    std::lock_guard lock(m_lock);
    return m_lastError;
}

// Only the exact text "1" counts as set; " 1" or "true" do not.
bool isFlagSet(const std::string& value) { return value == "1"; }

std::string substituteProduct(std::string text, const std::string& product) {
    replaceAll(text, "%product%", product);
    return text;
}

}  // namespace launcher
