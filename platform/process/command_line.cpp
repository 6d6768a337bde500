/*
 * Converts between an argument list and one Windows-style command line. splitCommandLine parses a
 * line by the backslash and quote rules. joinCommandLine builds a line from arguments, quoting
 * through needsQuotes and appendQuoted only those that need it, so splitting the joined line gives
 * the same list back.
 */
#include "platform/process/command_line.h"

#include "platform/process/process.h"

namespace platform::process {

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (;;) {
        while (at < line.size() && blank(line[at])) ++at;
        // Trailing blanks end the scan here, so they never yield an empty argument; only quotes,
        // as in "", do.
        if (at >= line.size()) break;
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || !blank(line[at]))) {
            const char c = line[at];
            if (c == '\\') {
                std::size_t slashes = 0;
                // The whole run is consumed before deciding. 3 backslashes before a quote give 1
                // backslash and a literal quote (3 / 2 = 1, 3 % 2 = 1), while 4 give 2 backslashes
                // and leave the quote to group.
                while (at < line.size() && line[at] == '\\') {
                    ++slashes;
                    ++at;
                }
                if (at < line.size() && line[at] == '"') {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        argument += '"';
                        ++at;
                    }
                } else {
                    argument.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Inside a group, "" is one literal quote and the group stays open; anywhere else
                // a quote only toggles grouping and adds nothing.
                if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    argument += '"';
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            argument += c;
            ++at;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

namespace {

bool needsQuotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string::npos;
}

void appendQuoted(std::string& line, const std::string& argument) {
    line += '"';
    std::size_t slashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes count only in front of a quote: there they are doubled,
        // and one more makes the quote a literal one.
        if (c == '"') {
            line.append(2 * slashes + 1, '\\');
        } else {
            line.append(slashes, '\\');
        }
        slashes = 0;
        line += c;
    }
    line.append(2 * slashes, '\\');  // before the closing quote
    line += '"';
}

}  // namespace

std::string joinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) line += ' ';
        if (needsQuotes(arguments[i])) {
            appendQuoted(line, arguments[i]);
        } else {
            line += arguments[i];
        }
    }
    return line;
}

}  // namespace platform::process
