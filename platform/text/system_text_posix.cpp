/*
 * Passes the text through unchanged, since the narrow text here is UTF-8.
 */
#include "platform/text/system_text.h"

namespace platform::text {

std::string toSystemNarrow(std::string_view option) { return std::string(option); }

}  // namespace platform::text
