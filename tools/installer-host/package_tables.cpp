/*
 * Reads rows and streams from the package database as strings and files, and turns database
 * exceptions into InstallError. readRows first checks _Tables through hasTable, so a missing table
 * yields no rows instead of an error. hasTable and extractStream bind their single key through
 * oneText.
 */
#include "tools/installer-host/package_tables.h"

#include "msidb/msi_exception.h"
#include "msidb/record.h"
#include "msidb/view.h"
#include "tools/installer-host/install_error.h"

namespace installer_host {
namespace {

// A one-field text record, used as the value for the single "?" in a query.
msidb::Record oneText(const std::string& text) {
    msidb::Record parameters;
    parameters.create(1);
    parameters.setString(1, text);
    return parameters;
}

}  // namespace

int toInteger(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Rejects empty text and trailing characters: "12" gives 12, while "12a" and "" fail, and so
    // do values out of int range because stoi throws; " 12" passes because stoi skips leading
    // whitespace.
    if (used == 0 || used != text.size()) throw InstallError("the " + what + " \"" + text + "\" is not a number");
    return value;
}

bool hasTable(msidb::Database& database, const std::string& table) {
    msidb::View view(database, "SELECT `Name` FROM `_Tables` WHERE `Name` = ?", oneText(table));
    const msidb::Record match(view.fetch());
    // A zero handle means the fetch found no row.
    const bool found = match.handle() != 0;
    view.close();
    return found;
}

std::vector<Row> readRows(msidb::Database& database, const std::string& table, const std::string& query,
                          unsigned columns) {
    std::vector<Row> rows;
    try {
        if (!hasTable(database, table)) return rows;
        msidb::View view(database, query);
        msidb::Record record;
        while (view.fetch(record)) {
            Row row;
            for (unsigned field = 1; field <= columns; ++field) {
                // Null fields become empty strings, so callers cannot tell a null from an empty
                // text.
                row.push_back(record.isNull(field) ? std::string() : record.getString(field));
            }
            rows.push_back(std::move(row));
        }
        view.close();
    } catch (const msidb::MsiException& error) {
        throw InstallError("cannot read the " + table + " table: " + error.what());
    }
    return rows;
}

bool extractStream(msidb::Database& database, const std::string& query, const std::string& key, unsigned field,
                   const std::string& path) {
    try {
        msidb::View view(database, query, oneText(key));
        const MSIHANDLE fetched = view.fetch();
        // Zero means no row matched the key; the caller decides what error that is.
        if (fetched == 0) {
            view.close();
            return false;
        }
        const msidb::Record row(fetched);
        row.readStreamToFile(field, path);
        view.close();
        return true;
    } catch (const msidb::MsiException& error) {
        throw InstallError("cannot read the stream \"" + key + "\": " + error.what());
    }
}

}  // namespace installer_host
