/*
 * Turns a Windows error number or HRESULT into the system's text. FormatMessageW allocates the
 * UTF-16 text, which is converted to UTF-8 and then stripped of trailing line breaks and spaces.
 */
#include "platform/win32/system_message.h"

#include "platform/text/utf16.h"

#include <memory>
#include <windows.h>

namespace platform::win32 {

std::string systemMessage(unsigned long code) {
    LPWSTR buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // The system allocated the text; it goes back to the system on every path.
    const std::unique_ptr<WCHAR, decltype(&::LocalFree)> owner(buffer, &::LocalFree);
    if (length == 0 || buffer == nullptr) return {};
    std::string message = text::fromWide({buffer, length});
    // System texts end in a line break, so "Access is denied.\r\n" comes back as "Access is
    // denied.".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace platform::win32
