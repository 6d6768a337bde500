/*
 * Reads the installer's last error record once and turns it into one sentence. Code 2259 gets a
 * full sentence built from the record's fields 2 to 5; any other code is reported by its number
 * alone.
 */
#include "msidb/last_error.h"

#include "msidb/record.h"
#include "platform/msi/msi.h"

namespace msidb {
namespace {

// "Database: table update failed", with the column, table, character and code page.
constexpr int kTextOutsideCodepage = 2259;

}  // namespace

std::optional<std::string> takeLastErrorDetail() {
    // The Record built below owns the handle, so it is closed when the function returns.
    const MSIHANDLE handle = MsiGetLastErrorRecord();
    if (handle == 0) return std::nullopt;
    const Record record(handle);
    const int number = record.getInteger(1);
    // The field count is checked so that fields 2 to 5 are read only when the record actually
    // holds them.
    if (number == kTextOutsideCodepage && record.fieldCount() >= 5) {
        return "Column " + record.getString(2) + " of table " + record.getString(3) + " cannot hold the character " +
               record.getString(4) + ": the package's code page " + record.getString(5) + " has no such character";
    }
    return "Installer error " + std::to_string(number);
}

}  // namespace msidb
