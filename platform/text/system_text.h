#pragma once
// Text for interfaces that read the system's narrow code page rather than
// UTF-8: the Java VM's option strings (class path, library path) on Windows,
// where the VM decodes them in the ANSI code page. Elsewhere the system's
// narrow text is UTF-8 and nothing changes.

#include <string>
#include <string_view>

namespace platform::text {

// `option` ("-Dname=value", or any text) in the system's narrow code page.
// Where that code page cannot hold a character of the value, each existing
// path in it (paths separated by ';') is given in its short form, which
// holds none; what still cannot be held is replaced by the code page.
std::string toSystemNarrow(std::string_view option);

}  // namespace platform::text
