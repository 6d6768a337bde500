// The summary information stream of one database, open for update.
#pragma once

#include "msidb/msi_handle.h"

#include <string>

namespace msidb {

class Database;

class SummaryInformation {
public:
    explicit SummaryInformation(Database& database);

    // Persists what was set, then closes. A persist failure raises
    // "MsiSummaryInfoPersist() failed" unless another exception is already on
    // its way (then it is dropped); persist() reports it always.
    virtual ~SummaryInformation() noexcept(false);

    SummaryInformation(const SummaryInformation&) = delete;
    SummaryInformation& operator=(const SummaryInformation&) = delete;

    void setProperty(unsigned id, const std::string& text);
    void setProperty(unsigned id, const char* text);
    void setProperty(unsigned id, int number);

    // Writes the properties now and closes; destruction then does nothing more.
    void persist();

private:
    MsiHandle m_handle;
    bool m_persisted = false;
    int m_exceptionsAtCreation;
};

}  // namespace msidb
