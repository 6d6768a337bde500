#include "launcher/native_path.h"

#include <stdexcept>
#include <type_traits>

#include "platform/text/utf16.h"

namespace launcher {

std::filesystem::path nativePath(const std::string& text) {
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
        try {
            return std::filesystem::path(platform::text::toWide(text));
        } catch (const std::invalid_argument&) {
            // Not UTF-8: a setting written in the system's code page, which is how the library reads narrow text.
            return std::filesystem::path(text);
        }
    } else {
        return std::filesystem::path(text);
    }
}

}  // namespace launcher
