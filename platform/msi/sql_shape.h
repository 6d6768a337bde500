// Just enough reading of a query text to know what a view does: whether it
// writes, and which table a plain "SELECT * FROM t" reads.
#pragma once

#include <string>
#include <string_view>

namespace msi_standin {

bool statementWrites(std::string_view sql);

// The table of "SELECT * FROM `t` ..." (quotes optional); empty for any other shape.
std::string selectAllTable(std::string_view sql);

}  // namespace msi_standin
