// Writes a small package through the database layer and commits it.
// Usage: sample-package OUTPUT.msi
#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/summary_information.h"
#include "msidb/tables.h"
#include "msidb/view.h"

#include <cstdio>

namespace {

// Opening a View already executes the statement; closing it explicitly makes a close failure raise
// instead of being dropped by the destructor.
void execute(msidb::Database& database, const char* sql) { msidb::View(database, sql).close(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.msi\n", argv[0]);
        return 2;
    }
    try {
        msidb::Database database(argv[1], msidb::OpenMode::Create);
        // The tables are created first because Table::save runs a SELECT on the table, which fails
        // when the table does not exist.
        execute(database,
                "CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` CHAR(0) NOT NULL "
                "LOCALIZABLE PRIMARY KEY `Property`)");
        execute(database,
                "CREATE TABLE `Directory` (`Directory` CHAR(72) NOT NULL, `Directory_Parent` CHAR(72), "
                "`DefaultDir` CHAR(255) NOT NULL LOCALIZABLE PRIMARY KEY `Directory`)");
        msidb::PropertyTable properties(database);
        properties.save(msidb::PropertyRow("ProductName", "Sample"));
        properties.save(msidb::PropertyRow("ProductVersion", "1.0.0"));
        properties.save(msidb::PropertyRow("Manufacturer", "Norvo"));
        msidb::DirectoryTable directories(database);
        // Directory_Parent is never set, so the root directory row keeps that column empty.
        msidb::DirectoryRow root;
        root.setDirectory("TARGETDIR");
        root.setDefaultDir("SourceDir");
        directories.save(root);
        {
            // The inner scope ends the summary object before commit; persist() is called so a
            // failure raises here rather than in the destructor.
            msidb::SummaryInformation summary(database);
            summary.setProperty(2, "Installation Database");
            summary.setProperty(3, "Sample");
            summary.setProperty(14, 110);
            summary.persist();
        }
        // Nothing written reaches the output file unless commit runs before close.
        database.commit();
        database.close();
    } catch (const msidb::MsiException& error) {
        // Reports message and numeric code; the exit status is 1 for installer errors, 2 for bad
        // usage and 0 on success.
        std::fprintf(stderr, "%s (code %u)\n", error.what(), error.code());
        return 1;
    }
    return 0;
}
