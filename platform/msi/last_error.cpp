#include "platform/msi/last_error.h"

#include "platform/msi/handle_table.h"
#include "platform/msi/msi.h"

#include <optional>
#include <utility>

namespace msi_standin {
namespace {

struct LastError {
    int number = 0;
    std::vector<std::string> texts;
};

// Process-wide like the handle table, and guarded by the same lock.
std::optional<LastError>& lastError() {
    static std::optional<LastError> error;
    return error;
}

}  // namespace

void setLastError(int number, std::vector<std::string> texts) { lastError() = LastError{number, std::move(texts)}; }

}  // namespace msi_standin

using namespace msi_standin;

// Windows keeps the record per process as well; it is handed out once.
extern "C" MSIHANDLE MsiGetLastErrorRecord() {
    ApiLock lock;
    std::optional<LastError> error = std::exchange(lastError(), std::nullopt);
    if (!error) return 0;
    const MSIHANDLE record = MsiCreateRecord(static_cast<UINT>(error->texts.size() + 1));
    if (record == 0) return 0;
    MsiRecordSetInteger(record, 1, error->number);
    for (std::size_t i = 0; i < error->texts.size(); ++i)
        MsiRecordSetStringA(record, static_cast<UINT>(i + 2), error->texts[i].c_str());
    return record;
}
