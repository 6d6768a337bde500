#pragma once
// A log that keeps its lines for the test to read; safe from any thread.

#include <mutex>
#include <string>
#include <vector>

#include "common/logger.h"

namespace launchertest {

class TestLog final : public logging::Logger {
public:
    void log(const char* text) noexcept override {
        std::lock_guard lock(m_lock);
        m_lines.emplace_back(text ? text : "(null)");
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_lock);
        return m_lines;
    }
    bool has(const std::string& line) const {
        for (const std::string& l : lines()) {
            if (l == line) return true;
        }
        return false;
    }
    // True when `expected` appear in this order (other lines between them allowed).
    bool inOrder(const std::vector<std::string>& expected) const {
        std::size_t next = 0;
        for (const std::string& l : lines()) {
            if (next < expected.size() && l == expected[next]) ++next;
        }
        return next == expected.size();
    }
    std::string text() const {
        std::string all;
        for (const std::string& l : lines()) all += l + "\n";
        return all;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

}  // namespace launchertest
