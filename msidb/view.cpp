/*
 * Wraps one executed query: construction opens and executes it, fetch reads rows until none are
 * left, modify writes a record through it, and close or the destructor ends it. Every installer
 * failure becomes an MsiException; the exception count recorded at construction decides whether
 * the destructor may raise.
 */
#include "msidb/view.h"

#include "msidb/database.h"
#include "msidb/msi_exception.h"
#include "msidb/record.h"

#include <exception>
#include <vector>

namespace msidb {

// A parameter handle of 0 executes the query without any marker values.
View::View(Database& database, const std::string& query) : View(database, query, MSIHANDLE{0}) {}

View::View(Database& database, const std::string& query, const Record& parameters)
    : View(database, query, parameters.handle()) {}

View::View(Database& database, const Query& query) : View(database, query.text, query.parameters.handle()) {}

View::View(Database& database, const std::string& query, MSIHANDLE parameters)
    : m_exceptionsAtCreation(std::uncaught_exceptions()) {
    if (const UINT result = MsiDatabaseOpenViewA(database.handle(), query.c_str(), m_handle.receive());
        result != ERROR_SUCCESS)
        throw MsiException("MsiDatabaseOpenView() fails", result);
    // Execution happens at construction, so a failing query raises before the caller can fetch.
    if (const UINT result = MsiViewExecute(m_handle.get(), parameters); result != ERROR_SUCCESS)
        throw MsiException("MsiViewExecute() fails", result);
}

View::~View() noexcept(false) {
    if (m_closed) return;
    const UINT result = MsiViewClose(m_handle.get());
    m_handle.reset();
    if (result != ERROR_SUCCESS && std::uncaught_exceptions() <= m_exceptionsAtCreation)
        throw MsiException("MsiViewClose() fails", result);
    // Otherwise dropped on purpose: another exception is already propagating.
}

void View::close() {
    if (m_closed) return;
    // Set before closing so a failed close is not retried by the destructor.
    m_closed = true;
    const UINT result = MsiViewClose(m_handle.get());
    m_handle.reset();
    if (result != ERROR_SUCCESS) throw MsiException("MsiViewClose() fails", result);
}

bool View::fetch(Record& record) {
    MSIHANDLE* const target = record.m_handle.receive();
    // Rows that ran out stay out: Windows Installer's next fetch would start over.
    if (m_exhausted) return false;
    // The row handle is received straight into the record, which adopts it.
    const UINT result = MsiViewFetch(m_handle.get(), target);
    if (result == ERROR_SUCCESS) return true;
    // After ERROR_NO_MORE_ITEMS the view is marked exhausted; any other failure raises.
    if (result == ERROR_NO_MORE_ITEMS) {
        m_exhausted = true;
        return false;
    }
    throw MsiException("MsiViewFetch() fails", result);
}

// The caller owns a nonzero result, for instance by passing it to a row class's loading
// constructor, which adopts it.
MSIHANDLE View::fetch() {
    if (m_exhausted) return 0;
    MSIHANDLE fetched = 0;
    const UINT result = MsiViewFetch(m_handle.get(), &fetched);
    if (result == ERROR_SUCCESS) return fetched;
    if (result == ERROR_NO_MORE_ITEMS) {
        m_exhausted = true;
        return 0;
    }
    throw MsiException("MsiViewFetch() fails", result);
}

void View::modify(MSIHANDLE record, int mode) {
    const UINT result = MsiViewModify(m_handle.get(), static_cast<MSIMODIFY>(mode), record);
    if (result == ERROR_SUCCESS) return;
    // Only ERROR_INVALID_DATA has a per-column error to look up; other failures raise with the
    // plain code.
    if (result != ERROR_INVALID_DATA) throw MsiException("MsiViewModify() fails", result);

    char empty[1] = {'\0'};
    // A zero-size buffer makes the first call report the name length without the terminator; e.g.
    // 8 for Property gives a 9-byte buffer.
    DWORD size = 0;
    static_cast<void>(MsiViewGetErrorA(m_handle.get(), empty, &size));  // only delivers the length
    std::vector<char> column(size + 1, '\0');
    DWORD capacity = size + 1;
    const MSIDBERROR error = MsiViewGetErrorA(m_handle.get(), column.data(), &capacity);
    if (error != MSIDBERROR_NOERROR) throw MsiException(column.data(), static_cast<std::uint32_t>(error));
}

}  // namespace msidb
