#include "msidb/view.h"

#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/record.h"

#include <exception>
#include <vector>

namespace msidb {

View::View(Database& database, const std::string& query) : View(database, query, MSIHANDLE{0}) {}

View::View(Database& database, const std::string& query, const Record& parameters)
    : View(database, query, parameters.handle()) {}

View::View(Database& database, const Query& query) : View(database, query.text, query.parameters.handle()) {}

View::View(Database& database, const std::string& query, MSIHANDLE parameters)
    : exceptionsAtCreation_(std::uncaught_exceptions()) {
    if (const UINT result = MsiDatabaseOpenViewA(database.handle(), query.c_str(), handle_.receive());
        result != ERROR_SUCCESS)
        throw MsiException("MsiDatabaseOpenView() fails", result);
    if (const UINT result = MsiViewExecute(handle_.get(), parameters); result != ERROR_SUCCESS)
        throw MsiException("MsiViewExecute() fails", result);
}

View::~View() noexcept(false) {
    if (closed_) return;
    const UINT result = MsiViewClose(handle_.get());
    handle_.reset();
    if (result != ERROR_SUCCESS && std::uncaught_exceptions() <= exceptionsAtCreation_)
        throw MsiException("MsiViewClose() fails", result);
    // Otherwise dropped on purpose: another exception is already propagating.
}

void View::close() {
    if (closed_) return;
    closed_ = true;
    const UINT result = MsiViewClose(handle_.get());
    handle_.reset();
    if (result != ERROR_SUCCESS) throw MsiException("MsiViewClose() fails", result);
}

bool View::fetch(Record& record) {
    const UINT result = MsiViewFetch(handle_.get(), record.handle_.receive());
    if (result == ERROR_SUCCESS) return true;
    if (result == ERROR_NO_MORE_ITEMS) return false;
    throw MsiException("MsiViewFetch() fails", result);
}

MSIHANDLE View::fetch() {
    MSIHANDLE fetched = 0;
    const UINT result = MsiViewFetch(handle_.get(), &fetched);
    if (result == ERROR_SUCCESS) return fetched;
    if (result == ERROR_NO_MORE_ITEMS) return 0;
    throw MsiException("MsiViewFetch() fails", result);
}

void View::modify(MSIHANDLE record, int mode) {
    const UINT result = MsiViewModify(handle_.get(), static_cast<MSIMODIFY>(mode), record);
    if (result == ERROR_SUCCESS) return;
    if (result != ERROR_INVALID_DATA) throw MsiException("MsiViewModify() fails", result);

    char empty[1] = {'\0'};
    DWORD size = 0;
    static_cast<void>(MsiViewGetErrorA(handle_.get(), empty, &size));  // only delivers the length
    std::vector<char> column(size + 1, '\0');
    DWORD capacity = size + 1;
    const MSIDBERROR error = MsiViewGetErrorA(handle_.get(), column.data(), &capacity);
    if (error != MSIDBERROR_NOERROR) throw MsiException(column.data(), static_cast<std::uint32_t>(error));
}

}  // namespace msidb
