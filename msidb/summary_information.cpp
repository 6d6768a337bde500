/*
 * Opens a database's summary information stream for writing, sets typed properties on it, and
 * persists them once, either through persist() or in the destructor. The exception count taken at
 * construction lets the destructor report a persist failure only when no newer exception is
 * unwinding.
 */
#include "msidb/summary_information.h"

#include "msidb/database.h"
#include "msidb/msi_exception.h"

#include <exception>

namespace msidb {
namespace {
// A nonzero update count opens the stream for writing; this one allows up to 255 property changes.
constexpr UINT kUpdateCount = 255;
}

SummaryInformation::SummaryInformation(Database& database) : m_exceptionsAtCreation(std::uncaught_exceptions()) {
    if (const UINT result = MsiGetSummaryInformationA(database.handle(), nullptr, kUpdateCount, m_handle.receive());
        result != ERROR_SUCCESS)
        throw MsiException("MsiGetSummaryInformation() failed", result);
}

SummaryInformation::~SummaryInformation() noexcept(false) {
    if (m_persisted) return;
    const UINT result = MsiSummaryInfoPersist(m_handle.get());
    m_handle.reset();
    // Example: built with no exception in flight (count 0), destroyed during unwinding (count 1);
    // 1 > 0, so the failure is dropped.
    if (result != ERROR_SUCCESS && std::uncaught_exceptions() <= m_exceptionsAtCreation)
        throw MsiException("MsiSummaryInfoPersist() failed", result);
    // Otherwise dropped on purpose: another exception is already propagating.
}

void SummaryInformation::persist() {
    if (m_persisted) return;
    // Marked before persisting, so a failure here does not make the destructor persist the
    // released handle again.
    m_persisted = true;
    const UINT result = MsiSummaryInfoPersist(m_handle.get());
    m_handle.reset();
    if (result != ERROR_SUCCESS) throw MsiException("MsiSummaryInfoPersist() failed", result);
}

void SummaryInformation::setProperty(unsigned id, const std::string& text) { setProperty(id, text.c_str()); }

// Text goes in as VT_LPSTR, so the integer argument is 0 and no time value is passed.
void SummaryInformation::setProperty(unsigned id, const char* text) {
    if (const UINT result = MsiSummaryInfoSetPropertyA(m_handle.get(), id, VT_LPSTR, 0, nullptr, text);
        result != ERROR_SUCCESS)
        throw MsiException("MsiSummaryInfoSetProperty() failed", result);
}

void SummaryInformation::setProperty(unsigned id, int number) {
    if (const UINT result = MsiSummaryInfoSetPropertyA(m_handle.get(), id, VT_I4, number, nullptr, nullptr);
        result != ERROR_SUCCESS)
        throw MsiException("MsiSummaryInfoSetProperty() failed", result);
}

}  // namespace msidb
