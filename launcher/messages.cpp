/*
 * Supplies the launcher's user-facing texts. loadMessageText prefers the program's own string
 * resource, falls back to the built-in copies and caps either at 259 bytes. trayTip shortens the
 * product name to 63 UTF-8 characters. The error dialog's title and paragraphs are plain strings.
 */
#include "launcher/messages.h"

#include "platform/resources/resources.h"

namespace launcher {

namespace {

constexpr std::size_t kMaxMessageText = 259;
constexpr std::size_t kMaxTip = 63;

}  // namespace

std::string loadMessageText(int id) {
    // The program's string table where it has one (Windows); else the texts below, the same.
    std::string text = platform::resources::loadOwnString(id).value_or(std::string());
    // An empty resource counts as missing, so the built-in text is used.
    if (text.empty()) text = builtinMessageText(id);
    // The cap counts bytes, not characters.
    if (text.size() > kMaxMessageText) text.resize(kMaxMessageText);
    return text;
}

std::string builtinMessageText(int id) {
    std::string text;
    // Any other id gives an empty string.
    switch (id) {
        case kMessageNoBrowser:
            text =
                "This software requires Internet Explorer 5.x and above, Netscape 7.x and above.\n"
                "Please install one of these web browsers to use the %product%.\n"
                "\n"
                "https://www.microsoft.com/windows/ie/\n"
                "https://www.netscape.com/download/";
            break;
        case kMessageNoJava:
            text =
                "The program can not run. A suitable Java Machine is not installed on your computer. Please, install "
                "Sun Java Mashine and run the program again. Read Troubleshooting section from Read Me file for more "
                "details.";
            break;
        case kMessageBadProgram:
            text = "The executable program files can not be found or are corrupted.  Please, reinstall the program. ";
            break;
        default:
            break;
    }
    return text;
}

std::string trayTip(const std::string& product) {
    // Counted in characters: a cut inside a character's bytes would leave text that is no UTF-8.
    std::size_t characters = 0;
    // Continuation bytes have 10 as their top two bits and are not counted. When the 64th lead
    // byte is reached, the text is cut just before it. A 70-letter ASCII name keeps 63 bytes,
    // while 63 two-byte characters (126 bytes) come back whole.
    for (std::size_t at = 0; at < product.size(); ++at) {
        const bool continuation = (static_cast<unsigned char>(product[at]) & 0xC0) == 0x80;
        if (!continuation && characters++ == kMaxTip) return product.substr(0, at);
    }
    return product;
}

const char* errorDialogTitle() { return "ERROR"; }

std::vector<std::string> errorDialogTexts() {
    return {
        "The program cannot bind to a TCP/IP port. There are two possible reasons. TCP/IP is not installed on your "
        "computer. Press the \u2018View instructions\u2019 button and read the section \u2018how to install "
        "TCP/IP\u2019 in this case. ",
        "You might also use some network software to control your network access or tcp/ip usage. In this case, "
        "read Troubleshooting section from Read Me or ask your system administrator."};
}

}  // namespace launcher
