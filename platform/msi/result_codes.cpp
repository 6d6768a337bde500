/*
 * Translates a libmsi GError into a Windows Installer result code. Only errors of the
 * LIBMSI_RESULT_ERROR domain are mapped, each libmsi result to the ERROR_ constant of the same
 * name. Any error passed in is cleared, so the caller's pointer is null afterwards.
 */
#include "platform/msi/result_codes.h"

#include <libmsi.h>

namespace msi_standin {

UINT takeResult(GError*& error, UINT fallback) {
    // No error at all yields the fallback, so callers pass the code that fits the failure they
    // saw; openQuery, for example, passes ERROR_BAD_QUERY_SYNTAX when libmsi returns no query.
    if (!error) return fallback;
    // A foreign domain, or a code outside the listed cases, keeps this fallback.
    UINT code = fallback;
    if (error->domain == LIBMSI_RESULT_ERROR) {
        switch (static_cast<LibmsiResultError>(error->code)) {
            // A success code carried inside an error still marks the call as failed, so it reports
            // the fallback rather than ERROR_SUCCESS.
            case LIBMSI_RESULT_SUCCESS:
                code = fallback;
                break;
            case LIBMSI_RESULT_ACCESS_DENIED:
                code = ERROR_ACCESS_DENIED;
                break;
            case LIBMSI_RESULT_INVALID_HANDLE:
                code = ERROR_INVALID_HANDLE;
                break;
            case LIBMSI_RESULT_NOT_ENOUGH_MEMORY:
                code = ERROR_NOT_ENOUGH_MEMORY;
                break;
            case LIBMSI_RESULT_INVALID_DATA:
                code = ERROR_INVALID_DATA;
                break;
            case LIBMSI_RESULT_OUTOFMEMORY:
                code = ERROR_OUTOFMEMORY;
                break;
            case LIBMSI_RESULT_INVALID_PARAMETER:
                code = ERROR_INVALID_PARAMETER;
                break;
            case LIBMSI_RESULT_OPEN_FAILED:
                code = ERROR_OPEN_FAILED;
                break;
            case LIBMSI_RESULT_CALL_NOT_IMPLEMENTED:
                code = ERROR_CALL_NOT_IMPLEMENTED;
                break;
            case LIBMSI_RESULT_MORE_DATA:
                code = ERROR_MORE_DATA;
                break;
            case LIBMSI_RESULT_NOT_FOUND:
                code = ERROR_NOT_FOUND;
                break;
            case LIBMSI_RESULT_CONTINUE:
                code = ERROR_CONTINUE;
                break;
            case LIBMSI_RESULT_UNKNOWN_PROPERTY:
                code = ERROR_UNKNOWN_PROPERTY;
                break;
            case LIBMSI_RESULT_BAD_QUERY_SYNTAX:
                code = ERROR_BAD_QUERY_SYNTAX;
                break;
            case LIBMSI_RESULT_INVALID_FIELD:
                code = ERROR_INVALID_FIELD;
                break;
            case LIBMSI_RESULT_FUNCTION_FAILED:
                code = ERROR_FUNCTION_FAILED;
                break;
            case LIBMSI_RESULT_INVALID_TABLE:
                code = ERROR_INVALID_TABLE;
                break;
            case LIBMSI_RESULT_DATATYPE_MISMATCH:
                code = ERROR_DATATYPE_MISMATCH;
                break;
            case LIBMSI_RESULT_INVALID_DATATYPE:
                code = ERROR_INVALID_DATATYPE;
                break;
        }
    }
    // Reached with every non-null error, so the caller must not use the error after this call.
    g_clear_error(&error);
    return code;
}

}  // namespace msi_standin
