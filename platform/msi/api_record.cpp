// Records: fields of integers, text and streams.
#include "platform/msi/handle_table.h"
#include "platform/msi/text_codec.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

using namespace msi_standin;

namespace {

// Upper bound on the field count that MsiCreateRecord accepts; a larger request returns the null
// handle 0 without calling libmsi.
constexpr UINT kMaxFields = 65535;

// Callers turn a null result into their own failure value: ERROR_INVALID_HANDLE, -1, 0 or
// MSI_NULL_INTEGER.
std::shared_ptr<RecordObject> recordOf(MSIHANDLE handle) { return HandleTable::instance().get<RecordObject>(handle); }

bool fieldInRange(const RecordObject& record, UINT field) {
    // Field 0 is always in range and the comparison is <=, so a record of 3 fields accepts fields
    // 0 through 3.
    return field <= libmsi_record_get_field_count(record.record.get());
}

// Bytes left in a stream, counted by reading a fresh copy of it.
gsize streamSize(LibmsiRecord* record, UINT field) {
    // This stream is separate from any reader kept in RecordObject::readers, so counting leaves
    // that reader's position where it was; a field without a stream counts as 0.
    GRef<GInputStream> input(libmsi_record_get_stream(record, field));
    if (!input) return 0;
    gsize total = 0;
    char buffer[16384];
    for (;;) {
        GError* error = nullptr;
        const gssize got = g_input_stream_read(input.get(), buffer, sizeof buffer, nullptr, &error);
        g_clear_error(&error);
        // A read error ends the count just as end of stream does, so the total is the bytes read
        // before the failure.
        if (got <= 0) break;
        total += static_cast<gsize>(got);
    }
    return total;
}

}  // namespace

extern "C" MSIHANDLE MsiCreateRecord(UINT cParams) {
    ApiLock lock;
    if (cParams > kMaxFields) return 0;
    auto record = std::make_shared<RecordObject>();
    record->record.reset(libmsi_record_new(cParams));
    // A record libmsi could not create also yields handle 0, the same value as an oversized
    // request.
    if (!record->record) return 0;
    return HandleTable::instance().add(record);
}

extern "C" UINT MsiRecordClearData(MSIHANDLE hRecord) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    if (!record) return ERROR_INVALID_HANDLE;
    libmsi_record_clear(record->record.get());
    // Open readers are dropped with the data, so a later MsiRecordReadStream starts on a new
    // stream.
    record->readers.clear();
    return ERROR_SUCCESS;
}

extern "C" UINT MsiRecordGetFieldCount(MSIHANDLE hRecord) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    // -1 as a UINT marks a bad handle, since 0 is a valid field count.
    if (!record) return static_cast<UINT>(-1);
    return libmsi_record_get_field_count(record->record.get());
}

extern "C" UINT MsiRecordDataSize(MSIHANDLE hRecord, UINT iField) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    // A bad handle and an out-of-range field both report 0, the same as a null field.
    if (!record || !fieldInRange(*record, iField)) return 0;
    LibmsiRecord* raw = record->record.get();
    if (libmsi_record_is_null(raw, iField)) return 0;
    // A stream field reports its byte length; the stream obtained here only tests the field's kind
    // and is released at the end of the if.
    if (GRef<GInputStream> stream{libmsi_record_get_stream(raw, iField)}) {
        return static_cast<UINT>(streamSize(raw, iField));
    }
    gchar* text = libmsi_record_get_string(raw, iField);
    const std::string value = text ? text : "";
    g_free(text);
    // An integer field reports the size of an integer, as Windows Installer does.
    const int number = libmsi_record_get_int(raw, iField);
    // Example: the integer 42 reads back as "42", which equals std::to_string(42), so the size is
    // 4; the text "042" never equals std::to_string of any integer and falls through to its text
    // length, 3.
    if (number != MSI_NULL_INTEGER && value == std::to_string(number)) return sizeof(int);
    // The length is counted in modified UTF-8 bytes, without a terminator.
    return static_cast<UINT>(toModifiedUtf8(value).size());
}

extern "C" BOOL MsiRecordIsNull(MSIHANDLE hRecord, UINT iField) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    if (!record) return static_cast<BOOL>(ERROR_INVALID_HANDLE);
    // An out-of-range field counts as null.
    if (!fieldInRange(*record, iField)) return 1;
    return libmsi_record_is_null(record->record.get(), iField) ? 1 : 0;
}

extern "C" int MsiRecordGetInteger(MSIHANDLE hRecord, UINT iField) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    if (!record || !fieldInRange(*record, iField)) return MSI_NULL_INTEGER;
    return libmsi_record_get_int(record->record.get(), iField);
}

extern "C" UINT MsiRecordGetStringA(MSIHANDLE hRecord, UINT iField, LPSTR szValueBuf, DWORD* pcchValueBuf) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    if (!record) return ERROR_INVALID_HANDLE;
    if (!pcchValueBuf) return ERROR_INVALID_PARAMETER;
    std::string value;
    // A null or out-of-range field gives the empty text, so the call succeeds with length 0.
    if (fieldInRange(*record, iField) && !libmsi_record_is_null(record->record.get(), iField)) {
        gchar* text = libmsi_record_get_string(record->record.get(), iField);
        value = toModifiedUtf8(text ? text : "");
        g_free(text);
    }
    // The count is read before it is overwritten, because *pcchValueBuf is both the capacity in
    // and the length out.
    const DWORD capacity = *pcchValueBuf;
    *pcchValueBuf = static_cast<DWORD>(value.size());
    if (!szValueBuf) return ERROR_SUCCESS;
    // Example: "abc" with capacity 4 copies all of it and the terminator; with capacity 3 it
    // copies "ab", terminates it, sets the length to 3 and returns ERROR_MORE_DATA.
    if (capacity > value.size()) {
        std::memcpy(szValueBuf, value.c_str(), value.size() + 1);
        return ERROR_SUCCESS;
    }
    if (capacity > 0) {
        std::memcpy(szValueBuf, value.data(), capacity - 1);
        szValueBuf[capacity - 1] = '\0';
    }
    return ERROR_MORE_DATA;
}

extern "C" UINT MsiRecordReadStream(MSIHANDLE hRecord, UINT iField, char* szDataBuf, DWORD* pcbDataBuf) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    if (!record) return ERROR_INVALID_HANDLE;
    if (!pcbDataBuf || !fieldInRange(*record, iField) || iField == 0) return ERROR_INVALID_PARAMETER;
    LibmsiRecord* raw = record->record.get();
    if (libmsi_record_is_null(raw, iField)) {
        *pcbDataBuf = 0;
        return ERROR_SUCCESS;
    }
    // operator[] inserts an empty entry for a field that has none, which is why a failed stream
    // lookup erases it again.
    auto& reader = record->readers[iField];
    if (!reader) {
        reader.reset(libmsi_record_get_stream(raw, iField));
        if (!reader) {
            record->readers.erase(iField);
            // A field that holds no stream, such as an integer or text, is refused here.
            return ERROR_INVALID_DATATYPE;
        }
    }
    if (!szDataBuf) {  // asks for the size of what is left
        *pcbDataBuf = static_cast<DWORD>(streamSize(raw, iField));
        return ERROR_SUCCESS;
    }
    gsize got = 0;
    GError* error = nullptr;
    // Up to *pcbDataBuf bytes are read from the kept reader, so successive calls continue where
    // the last one stopped; the count returned becomes 0 once the stream is exhausted.
    const bool ok = g_input_stream_read_all(reader.get(), szDataBuf, *pcbDataBuf, &got, nullptr, &error);
    g_clear_error(&error);
    *pcbDataBuf = static_cast<DWORD>(got);
    return ok ? ERROR_SUCCESS : ERROR_FUNCTION_FAILED;
}

extern "C" UINT MsiRecordSetInteger(MSIHANDLE hRecord, UINT iField, int iValue) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    if (!record) return ERROR_INVALID_HANDLE;
    if (!fieldInRange(*record, iField)) return ERROR_INVALID_PARAMETER;
    // A new value replaces the field, so any reader open on it is discarded.
    record->readers.erase(iField);
    return libmsi_record_set_int(record->record.get(), iField, iValue) ? ERROR_SUCCESS : ERROR_FUNCTION_FAILED;
}

extern "C" UINT MsiRecordSetStringA(MSIHANDLE hRecord, UINT iField, LPCSTR szValue) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    if (!record) return ERROR_INVALID_HANDLE;
    if (!fieldInRange(*record, iField)) return ERROR_INVALID_PARAMETER;
    // Text libmsi cannot hold (malformed, or an encoded NUL) is refused here
    // rather than crashing libmsi at commit.
    const auto value = toStandardUtf8(szValue ? szValue : "");
    // A null szValue has already been turned into the empty text, so only unconvertible text
    // reaches this refusal.
    if (!value) return ERROR_INVALID_PARAMETER;
    record->readers.erase(iField);
    return libmsi_record_set_string(record->record.get(), iField, value->c_str()) ? ERROR_SUCCESS
                                                                                  : ERROR_FUNCTION_FAILED;
}

extern "C" UINT MsiRecordSetStreamA(MSIHANDLE hRecord, UINT iField, LPCSTR szFilePath) {
    ApiLock lock;
    const auto record = recordOf(hRecord);
    if (!record) return ERROR_INVALID_HANDLE;
    if (!fieldInRange(*record, iField) || iField == 0) return ERROR_INVALID_PARAMETER;
    // The reader is dropped before the path is checked, so even a call that fails to load resets
    // the read position.
    record->readers.erase(iField);
    if (!szFilePath) return ERROR_SUCCESS;  // rewinds the stream for the next read
    const auto path = toStandardUtf8(szFilePath);
    if (!path || path->empty()) return ERROR_BAD_PATHNAME;
    std::error_code error;
    // These checks run before libmsi so that a missing file and an unreadable one return different
    // codes.
    if (!std::filesystem::is_regular_file(*path, error)) return ERROR_FILE_NOT_FOUND;
    if (access(path->c_str(), R_OK) != 0) return ERROR_ACCESS_DENIED;
    return libmsi_record_load_stream(record->record.get(), iField, path->c_str()) ? ERROR_SUCCESS
                                                                                  : ERROR_FUNCTION_FAILED;
}
