// Insert-or-replace cost per row through Table::save (one view per row, as the
// builder writes), against plain libmsi INSERTs of the same rows as the floor.
// Usage: msidb-table-save-bench [sizes...]   (default 1000 10000 50000)
#include "msidb/database.h"
#include "msidb/tables.h"
#include "msidb/view.h"

#include <libmsi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Both measured paths create the same File table from this text, so only the way rows are written
// differs.
const char* const kFileTable =
    "CREATE TABLE `File` (`File` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT "
    "NULL, `FileSize` LONG NOT NULL, `Version` CHAR(72), `Language` CHAR(20), `Attributes` SHORT, `Sequence` LONG "
    "NOT NULL PRIMARY KEY `File`)";

using Clock = std::chrono::steady_clock;

// For example, 0.5 s spent on 10000 rows gives 50 us per row.
double microsecondsPerRow(Clock::time_point start, int rows) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rows;
}

double throughTableSave(const std::string& path, int rows) {
    msidb::Database database(path, msidb::OpenMode::Create);
    msidb::View(database, kFileTable).close();
    msidb::FileTable files(database);
    // The clock starts after the table exists, so only the row writes are timed. Every key is new,
    // so each save inserts a row. Version, Language and Attributes are left unset, as in the
    // INSERT below.
    const auto start = Clock::now();
    for (int i = 1; i <= rows; ++i) {
        msidb::FileRow row;
        row.setFile("file" + std::to_string(i));
        row.setComponent("Component" + std::to_string(i));
        row.setFileName("name" + std::to_string(i) + ".txt");
        row.setFileSize(i);
        row.setSequence(i);
        files.save(row);
    }
    const double perRow = microsecondsPerRow(start, rows);
    database.close();  // the commit is not what is measured
    return perRow;
}

// A new query is prepared for every row, which matches one view per row on the Table::save side.
// Only a failed execute is checked, and it ends the program with 1.
double throughPlainInsert(const std::string& path, int rows) {
    GError* error = nullptr;
    LibmsiDatabase* db =
        libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_CREATE | LIBMSI_DB_FLAGS_TRANSACT, nullptr, &error);
    LibmsiQuery* create = libmsi_query_new(db, kFileTable, &error);
    libmsi_query_execute(create, nullptr, &error);
    g_object_unref(create);
    const auto start = Clock::now();
    for (int i = 1; i <= rows; ++i) {
        LibmsiQuery* insert = libmsi_query_new(
            db, "INSERT INTO `File` (`File`, `Component_`, `FileName`, `FileSize`, `Sequence`) VALUES (?, ?, ?, ?, ?)",
            &error);
        LibmsiRecord* row = libmsi_record_new(5);
        libmsi_record_set_string(row, 1, ("file" + std::to_string(i)).c_str());
        libmsi_record_set_string(row, 2, ("Component" + std::to_string(i)).c_str());
        libmsi_record_set_string(row, 3, ("name" + std::to_string(i) + ".txt").c_str());
        libmsi_record_set_int(row, 4, i);
        libmsi_record_set_int(row, 5, i);
        if (!libmsi_query_execute(insert, row, &error)) {
            std::fprintf(stderr, "insert failed at row %d\n", i);
            std::exit(1);
        }
        g_object_unref(row);
        g_object_unref(insert);
    }
    // The time is taken before the database object is released.
    const double perRow = microsecondsPerRow(start, rows);
    g_object_unref(db);
    return perRow;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 10000, 50000};
    // The folder has a fixed name. Each size creates save.msi and insert.msi anew, and the folder
    // is removed at the end.
    const auto dir = std::filesystem::temp_directory_path() / "quenlo-bench-msidb";
    std::filesystem::create_directories(dir);
    std::printf("%8s  %18s  %18s  %8s\n", "rows", "Table::save us/row", "INSERT us/row", "ratio");
    // first holds the per-row save cost at the first size. The last column is relative to it, so
    // 12 us against 6 us prints 2.00x.
    double first = 0;
    for (const int rows : sizes) {
        const double save = throughTableSave((dir / "save.msi").string(), rows);
        const double insert = throughPlainInsert((dir / "insert.msi").string(), rows);
        if (first == 0) first = save;
        std::printf("%8d  %18.2f  %18.2f  %8.2f   (save cost vs %d rows: %.2fx)\n", rows, save, insert, save / insert,
                    sizes.front(), save / first);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
