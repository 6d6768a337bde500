// Summary information of a database.
#include "platform/msi/handle_table.h"
#include "platform/msi/result_codes.h"
#include "platform/msi/table_access.h"
#include "platform/msi/text_codec.h"

using namespace msi_standin;

extern "C" UINT MsiGetSummaryInformationA(MSIHANDLE hDatabase, LPCSTR szDatabasePath, UINT uiUpdateCount,
                                          MSIHANDLE* phSummaryInfo) {
    ApiLock lock;
    if (!phSummaryInfo) return ERROR_INVALID_PARAMETER;
    *phSummaryInfo = 0;
    // Only the form with an open database is offered; a path alone is not.
    if (hDatabase == 0) return szDatabasePath ? ERROR_CALL_NOT_IMPLEMENTED : ERROR_INVALID_PARAMETER;
    auto& handles = HandleTable::instance();
    const auto database = handles.get<DatabaseObject>(hDatabase);
    if (!database) return ERROR_INVALID_HANDLE;

    GError* error = nullptr;
    // uiUpdateCount goes to libmsi unchanged; here it also decides whether the handle may be
    // written.
    GRef<LibmsiSummaryInfo> info(libmsi_summary_info_new(database->db.get(), uiUpdateCount, &error));
    if (!info) return takeResult(error);
    g_clear_error(&error);
    auto summary = std::make_shared<SummaryObject>();
    summary->database = database;
    summary->info = std::move(info);
    // An update count of 0, or a database opened read-only, gives a handle that can be read only:
    // setting a property fails and persisting does nothing.
    summary->writable = uiUpdateCount > 0 && !database->readOnly;
    *phSummaryInfo = handles.add(summary);
    return ERROR_SUCCESS;
}

extern "C" UINT MsiSummaryInfoSetPropertyA(MSIHANDLE hSummaryInfo, UINT uiProperty, UINT uiDataType, INT iValue,
                                           FILETIME* pftValue, LPCSTR szValue) {
    ApiLock lock;
    const auto summary = HandleTable::instance().get<SummaryObject>(hSummaryInfo);
    if (!summary) return ERROR_INVALID_HANDLE;
    // The read-only database is checked first, so it reports ERROR_ACCESS_DENIED even though
    // writable is also false for it.
    if (summary->database->readOnly) return ERROR_ACCESS_DENIED;
    if (!summary->writable) return ERROR_FUNCTION_FAILED;
    const auto property = static_cast<LibmsiProperty>(uiProperty);
    GError* error = nullptr;
    bool ok = false;
    switch (uiDataType) {
        case VT_LPSTR: {
            if (!szValue) return ERROR_INVALID_PARAMETER;
            const auto text = toStandardUtf8(szValue);
            if (!text) return ERROR_INVALID_PARAMETER;
            // Text outside the database's code page is refused with ERROR_INVALID_DATA before
            // libmsi sees it.
            if (!representableInCodepage(*text, databaseCodepage(*summary->database))) return ERROR_INVALID_DATA;
            ok = libmsi_summary_info_set_string(summary->info.get(), property, text->c_str(), &error);
            break;
        }
        // Both integer types go through the same setter; no range is checked here.
        case VT_I2:
        case VT_I4:
            ok = libmsi_summary_info_set_int(summary->info.get(), property, iValue, &error);
            break;
        case VT_FILETIME: {
            if (!pftValue) return ERROR_INVALID_PARAMETER;
            // The two 32-bit halves form one 64-bit value: high 0x1 and low 0x2 give 0x100000002.
            const guint64 time = (static_cast<guint64>(pftValue->dwHighDateTime) << 32) | pftValue->dwLowDateTime;
            ok = libmsi_summary_info_set_filetime(summary->info.get(), property, time, &error);
            break;
        }
        default:
            // Any other type is refused without calling libmsi.
            return ERROR_DATATYPE_MISMATCH;
    }
    // ERROR_DATATYPE_MISMATCH is passed to takeResult as the fallback code for a failed set.
    return ok ? ERROR_SUCCESS : takeResult(error, ERROR_DATATYPE_MISMATCH);
}

extern "C" UINT MsiSummaryInfoPersist(MSIHANDLE hSummaryInfo) {
    ApiLock lock;
    const auto summary = HandleTable::instance().get<SummaryObject>(hSummaryInfo);
    if (!summary) return ERROR_INVALID_HANDLE;
    if (!summary->writable) return ERROR_SUCCESS;  // nothing could be changed
    GError* error = nullptr;
    // Only a writable handle reaches libmsi's persist, and its failure is turned into a result
    // code by takeResult.
    if (!libmsi_summary_info_persist(summary->info.get(), &error)) return takeResult(error);
    return ERROR_SUCCESS;
}
