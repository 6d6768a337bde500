#include "common/file_logger.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kLineEnd[] = "\r\n";

// The stream is binary everywhere; line feeds become CR LF here rather than
// through a text-mode stream, so the file is the same on every platform.
void writeTranslated(std::ofstream& stream, const char* text)
{
    for (;;) {
        const char* feed = std::strchr(text, '\n');
        if (feed == nullptr)
            break;
        stream.write(text, feed - text);
        stream.write(kLineEnd, 2);
        text = feed + 1;
    }
    stream.write(text, static_cast<std::streamsize>(std::strlen(text)));
    stream.write(kLineEnd, 2);
}

} // namespace

FileLogger::FileLogger(Echo echo) noexcept : m_echo(echo) {}

FileLogger::~FileLogger()
{
    try {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_started && m_stream.is_open()) {
            writeLine("Log stopped");
            m_stream.close();
        }
    } catch (...) {
        // A log that cannot be finished is left as it is; never fail at exit.
    }
}

void FileLogger::open(const char* name) noexcept
{
    try {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stream.is_open())
            m_stream.close();
        m_stream.clear();
        m_started = true;
        if (name == nullptr || *name == '\0')
            return;
        m_stream.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
        writeLine("Log started");
    } catch (...) {
        // Logging is best effort: an open that throws leaves the log dropping lines.
    }
}

void FileLogger::log(const char* text) noexcept
{
    try {
        std::lock_guard<std::mutex> guard(m_lock);
        writeLine(text);
    } catch (...) {
        // A line that cannot be written is dropped; the caller never sees it fail.
    }
}

void FileLogger::writeLine(const char* text) noexcept
{
    if (text == nullptr)
        text = "(null)";
    try {
        if (m_stream.is_open()) {
            writeTranslated(m_stream, text);
            // Write errors stay in the stream's state; later lines are dropped with them.
            m_stream.flush();
        }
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
