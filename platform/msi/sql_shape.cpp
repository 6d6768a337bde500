/*
 * Reads only the leading words of a query text to classify it. words() tokenizes up to a limit,
 * statementWrites looks at the first word, and selectAllTable matches the shape SELECT * FROM t
 * and returns an empty name for any other shape.
 */
#include "platform/msi/sql_shape.h"

#include <cctype>
#include <vector>

namespace msi_standin {
namespace {

// Splits into words: identifiers (backquoted ones without their quotes),
// '*' and other single punctuation; stops at the first string literal.
std::vector<std::string> words(std::string_view sql, std::size_t limit) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // The limit bounds the work: statementWrites needs one word and selectAllTable six.
    while (i < sql.size() && out.size() < limit) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '`') {
            const std::size_t end = sql.find('`', i + 1);
            // An unclosed backquote ends the split with the words found so far.
            if (end == std::string_view::npos) break;
            out.emplace_back(sql.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '\'') {
            // A string literal stops the split, so its text is never taken for a word.
            break;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.') {
            std::size_t end = i;
            while (end < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_' || sql[end] == '.'))
                ++end;
            out.emplace_back(sql.substr(i, end - i));
            i = end;
        } else {
            out.emplace_back(1, c);
            ++i;
        }
    }
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool statementWrites(std::string_view sql) {
    const auto first = words(sql, 1);
    if (first.empty()) return false;
    // Case is ignored: "insert into ..." and "Create ..." both count as writing.
    const std::string verb = upper(first[0]);
    return verb == "INSERT" || verb == "UPDATE" || verb == "DELETE" || verb == "CREATE" || verb == "DROP" ||
           verb == "ALTER";
}

std::string selectAllTable(std::string_view sql) {
    const auto w = words(sql, 6);
    // Example: "SELECT * FROM `File` WHERE ..." splits into SELECT, *, FROM, File, WHERE, so File
    // is returned; "SELECT Name FROM File" fails at w[1].
    if (w.size() < 4 || upper(w[0]) != "SELECT" || w[1] != "*" || upper(w[2]) != "FROM") return {};
    // A join ("FROM a, b") is no single table.
    if (w.size() > 4 && w[4] == ",") return {};
    return w[3];
}

}  // namespace msi_standin
