#include "common/file_logger.h"

#include <cstdio>
#include <cstring>

namespace logging {

namespace {

constexpr char kLineEnd[] = "\r\n";

// Line feeds become CR LF here, so the file is the same on every platform.
void writeTranslated(platform::files::AppendFile& file, const char* text) {
    for (;;) {
        const char* feed = std::strchr(text, '\n');
        if (feed == nullptr) break;
        file.write(text, static_cast<std::size_t>(feed - text));
        file.write(kLineEnd, 2);
        text = feed + 1;
    }
    file.write(text, std::strlen(text));
    file.write(kLineEnd, 2);
}

}  // namespace

FileLogger::FileLogger(Echo echo) noexcept : m_echo(echo) {}

FileLogger::~FileLogger() {
    try {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_started && m_file.isOpen()) {
            writeLine("Log stopped");
            m_file.close();
        }
    } catch (...) {
        // A log that cannot be finished is left as it is; never fail at exit.
    }
}

void FileLogger::open(const char* name) noexcept {
    try {
        std::lock_guard<std::mutex> guard(m_lock);
        m_file.close();
        m_started = true;
        if (name == nullptr || *name == '\0') return;
        // A log that cannot be created receives nothing, as documented above.
        if (m_file.open(name) == 0) writeLine("Log started");
    } catch (...) {
        // Logging is best effort: an open that throws leaves the log dropping lines.
    }
}

void FileLogger::log(const char* text) noexcept {
    try {
        std::lock_guard<std::mutex> guard(m_lock);
        writeLine(text);
    } catch (...) {
        // A line that cannot be written is dropped; the caller never sees it fail.
    }
}

void FileLogger::writeLine(const char* text) noexcept {
    if (text == nullptr) text = "(null)";
    try {
        // Every line goes straight to the file; after a failed write the rest are dropped.
        if (m_file.isOpen()) writeTranslated(m_file, text);
    } catch (...) {
        // The stream does not throw unless asked to; stay silent if it does.
    }
    if (m_echo == Echo::StandardError) {
        // Standard error is a text stream: its own line ending is right there.
        (void)std::fputs(text, stderr);
        (void)std::fputc('\n', stderr);
        (void)std::fflush(stderr);
    }
}

}  // namespace logging
