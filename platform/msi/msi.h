// The Windows Installer database API as this project uses it.
//
// On Windows this header includes the SDK's own headers and redirects the
// text-taking functions to UTF-8 versions of them (below). Elsewhere the
// functions below are implemented on libmsi with the names, argument shapes,
// constants and result codes of Windows Installer, so that code above the
// platform boundary is written once.
//
// Text crossing this interface is the byte text our callers hold: the Java
// VM's modified UTF-8 (NUL as C0 80, supplementary characters as surrogate
// pairs). It is stored losslessly or refused with an error code.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <wtypes.h>  // VT_LPSTR, VT_I4: the summary information's property types
#include <msi.h>
#include <msiquery.h>

#include <cstdint>

// Windows' ANSI functions would read our callers' UTF-8 in the system's code
// page. The text-taking functions that our code calls are therefore redirected
// to UTF-8 versions (msi_win32.cpp) that convert and call the wide functions;
// every count they take or report is in UTF-8 bytes. The names stay, so code
// above the platform boundary is the same on every OS.
namespace platform::msi::utf8 {

UINT openDatabase(LPCSTR szDatabasePath, LPCSTR szPersist, MSIHANDLE* phDatabase);
UINT databaseMerge(MSIHANDLE hDatabase, MSIHANDLE hDatabaseMerge, LPCSTR szTableName);
UINT databaseOpenView(MSIHANDLE hDatabase, LPCSTR szQuery, MSIHANDLE* phView);
MSIDBERROR viewGetError(MSIHANDLE hView, LPSTR szColumnNameBuffer, DWORD* pcchBuf);
UINT recordGetString(MSIHANDLE hRecord, UINT iField, LPSTR szValueBuf, DWORD* pcchValueBuf);
UINT recordSetString(MSIHANDLE hRecord, UINT iField, LPCSTR szValue);
UINT recordSetStream(MSIHANDLE hRecord, UINT iField, LPCSTR szFilePath);
UINT getSummaryInformation(MSIHANDLE hDatabase, LPCSTR szDatabasePath, UINT uiUpdateCount,
                           MSIHANDLE* phSummaryInfo);
UINT summaryInfoSetProperty(MSIHANDLE hSummaryInfo, UINT uiProperty, UINT uiDataType, INT iValue,
                            FILETIME* pftValue, LPCSTR szValue);
UINT getTargetPath(MSIHANDLE hInstall, LPCSTR szFolder, LPSTR szPathBuf, DWORD* pcchPathBuf);

}  // namespace platform::msi::utf8

#define MsiOpenDatabaseA platform::msi::utf8::openDatabase
#define MsiDatabaseMergeA platform::msi::utf8::databaseMerge
#define MsiDatabaseOpenViewA platform::msi::utf8::databaseOpenView
#define MsiViewGetErrorA platform::msi::utf8::viewGetError
#define MsiRecordGetStringA platform::msi::utf8::recordGetString
#define MsiRecordSetStringA platform::msi::utf8::recordSetString
#define MsiRecordSetStreamA platform::msi::utf8::recordSetStream
#define MsiGetSummaryInformationA platform::msi::utf8::getSummaryInformation
#define MsiSummaryInfoSetPropertyA platform::msi::utf8::summaryInfoSetProperty
#define MsiGetTargetPathA platform::msi::utf8::getTargetPath

// The persist modes as the byte-text open above takes them (the SDK types them
// by the UNICODE setting of the build).
#undef MSIDBOPEN_READONLY
#undef MSIDBOPEN_TRANSACT
#undef MSIDBOPEN_DIRECT
#undef MSIDBOPEN_CREATE
#undef MSIDBOPEN_CREATEDIRECT
#define MSIDBOPEN_READONLY (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(0)))
#define MSIDBOPEN_TRANSACT (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(1)))
#define MSIDBOPEN_DIRECT (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(2)))
#define MSIDBOPEN_CREATE (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(3)))
#define MSIDBOPEN_CREATEDIRECT (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(4)))

#else

#include <cstdint>

using MSIHANDLE = std::uint32_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = int;
using LPCSTR = const char*;
using LPSTR = char*;
using INT = int;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Result codes (Win32 error numbers).
inline constexpr UINT ERROR_SUCCESS = 0;
inline constexpr UINT ERROR_FILE_NOT_FOUND = 2;
inline constexpr UINT ERROR_ACCESS_DENIED = 5;
inline constexpr UINT ERROR_INVALID_HANDLE = 6;
inline constexpr UINT ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr UINT ERROR_INVALID_DATA = 13;
inline constexpr UINT ERROR_OUTOFMEMORY = 14;
inline constexpr UINT ERROR_INVALID_PARAMETER = 87;
inline constexpr UINT ERROR_OPEN_FAILED = 110;
inline constexpr UINT ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr UINT ERROR_BAD_PATHNAME = 161;
inline constexpr UINT ERROR_DIRECTORY = 267;
inline constexpr UINT ERROR_MORE_DATA = 234;
inline constexpr UINT ERROR_NO_MORE_ITEMS = 259;
inline constexpr UINT ERROR_NOT_FOUND = 1168;
inline constexpr UINT ERROR_CONTINUE = 1246;
inline constexpr UINT ERROR_UNKNOWN_PROPERTY = 1608;
inline constexpr UINT ERROR_INVALID_HANDLE_STATE = 1609;
inline constexpr UINT ERROR_BAD_QUERY_SYNTAX = 1615;
inline constexpr UINT ERROR_INVALID_FIELD = 1616;
inline constexpr UINT ERROR_FUNCTION_FAILED = 1627;
inline constexpr UINT ERROR_INVALID_TABLE = 1628;
inline constexpr UINT ERROR_DATATYPE_MISMATCH = 1629;
inline constexpr UINT ERROR_CREATE_FAILED = 1631;
inline constexpr UINT ERROR_INVALID_DATATYPE = 1804;

inline constexpr int MSI_NULL_INTEGER = static_cast<int>(0x80000000u);

// Persist modes travel in the place of a path argument, as small integers.
#define MSIDBOPEN_READONLY (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(0)))
#define MSIDBOPEN_TRANSACT (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(1)))
#define MSIDBOPEN_DIRECT (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(2)))
#define MSIDBOPEN_CREATE (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(3)))
#define MSIDBOPEN_CREATEDIRECT (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(4)))

enum MSIMODIFY : int {
    MSIMODIFY_SEEK = -1,
    MSIMODIFY_REFRESH = 0,
    MSIMODIFY_INSERT = 1,
    MSIMODIFY_UPDATE = 2,
    MSIMODIFY_ASSIGN = 3,
    MSIMODIFY_REPLACE = 4,
    MSIMODIFY_MERGE = 5,
    MSIMODIFY_DELETE = 6,
    MSIMODIFY_INSERT_TEMPORARY = 7,
    MSIMODIFY_VALIDATE = 8,
    MSIMODIFY_VALIDATE_NEW = 9,
    MSIMODIFY_VALIDATE_FIELD = 10,
    MSIMODIFY_VALIDATE_DELETE = 11,
};

enum MSIDBERROR : int {
    MSIDBERROR_INVALIDARG = -3,
    MSIDBERROR_MOREDATA = -2,
    MSIDBERROR_FUNCTIONERROR = -1,
    MSIDBERROR_NOERROR = 0,
    MSIDBERROR_DUPLICATEKEY = 1,
    MSIDBERROR_REQUIRED = 2,
    MSIDBERROR_BADLINK = 3,
    MSIDBERROR_OVERFLOW = 4,
    MSIDBERROR_UNDERFLOW = 5,
    MSIDBERROR_NOTINSET = 6,
    MSIDBERROR_BADVERSION = 7,
    MSIDBERROR_BADCASE = 8,
    MSIDBERROR_BADGUID = 9,
    MSIDBERROR_BADWILDCARD = 10,
    MSIDBERROR_BADIDENTIFIER = 11,
    MSIDBERROR_BADLANGUAGE = 12,
    MSIDBERROR_BADFILENAME = 13,
    MSIDBERROR_BADPATH = 14,
    MSIDBERROR_BADCONDITION = 15,
    MSIDBERROR_BADFORMATTED = 16,
    MSIDBERROR_BADTEMPLATE = 17,
    MSIDBERROR_BADDEFAULTDIR = 18,
    MSIDBERROR_BADREGPATH = 19,
    MSIDBERROR_BADCUSTOMSOURCE = 20,
    MSIDBERROR_BADPROPERTY = 21,
    MSIDBERROR_MISSINGDATA = 22,
    MSIDBERROR_BADCATEGORY = 23,
    MSIDBERROR_BADKEYTABLE = 24,
    MSIDBERROR_BADMAXMINVALUES = 25,
    MSIDBERROR_BADCABINET = 26,
    MSIDBERROR_BADSHORTCUT = 27,
    MSIDBERROR_STRINGOVERFLOW = 28,
    MSIDBERROR_BADLOCALIZEATTRIB = 29,
};

// Summary information property types (the VARIANT tags the API uses).
inline constexpr UINT VT_EMPTY = 0;
inline constexpr UINT VT_I2 = 2;
inline constexpr UINT VT_I4 = 3;
inline constexpr UINT VT_LPSTR = 30;
inline constexpr UINT VT_FILETIME = 64;

extern "C" {

UINT MsiOpenDatabaseA(LPCSTR szDatabasePath, LPCSTR szPersist, MSIHANDLE* phDatabase);
UINT MsiDatabaseCommit(MSIHANDLE hDatabase);
UINT MsiCloseHandle(MSIHANDLE hAny);
// Closes every handle still open; returns how many there were (0: none leaked).
UINT MsiCloseAllHandles(void);
// The extended error information of the last failed call, once: a record whose
// field 1 is the error number; 0 when there is none. The caller closes it.
MSIHANDLE MsiGetLastErrorRecord(void);
UINT MsiDatabaseMergeA(MSIHANDLE hDatabase, MSIHANDLE hDatabaseMerge, LPCSTR szTableName);
UINT MsiDatabaseOpenViewA(MSIHANDLE hDatabase, LPCSTR szQuery, MSIHANDLE* phView);

UINT MsiViewExecute(MSIHANDLE hView, MSIHANDLE hRecord);
UINT MsiViewFetch(MSIHANDLE hView, MSIHANDLE* phRecord);
UINT MsiViewModify(MSIHANDLE hView, MSIMODIFY eModifyMode, MSIHANDLE hRecord);
MSIDBERROR MsiViewGetErrorA(MSIHANDLE hView, LPSTR szColumnNameBuffer, DWORD* pcchBuf);
UINT MsiViewClose(MSIHANDLE hView);

MSIHANDLE MsiCreateRecord(UINT cParams);
UINT MsiRecordClearData(MSIHANDLE hRecord);
UINT MsiRecordGetFieldCount(MSIHANDLE hRecord);
UINT MsiRecordDataSize(MSIHANDLE hRecord, UINT iField);
BOOL MsiRecordIsNull(MSIHANDLE hRecord, UINT iField);
int MsiRecordGetInteger(MSIHANDLE hRecord, UINT iField);
UINT MsiRecordGetStringA(MSIHANDLE hRecord, UINT iField, LPSTR szValueBuf, DWORD* pcchValueBuf);
UINT MsiRecordReadStream(MSIHANDLE hRecord, UINT iField, char* szDataBuf, DWORD* pcbDataBuf);
UINT MsiRecordSetInteger(MSIHANDLE hRecord, UINT iField, int iValue);
UINT MsiRecordSetStringA(MSIHANDLE hRecord, UINT iField, LPCSTR szValue);
UINT MsiRecordSetStreamA(MSIHANDLE hRecord, UINT iField, LPCSTR szFilePath);

UINT MsiGetSummaryInformationA(MSIHANDLE hDatabase, LPCSTR szDatabasePath, UINT uiUpdateCount,
                               MSIHANDLE* phSummaryInfo);
UINT MsiSummaryInfoSetPropertyA(MSIHANDLE hSummaryInfo, UINT uiProperty, UINT uiDataType, INT iValue,
                                FILETIME* pftValue, LPCSTR szValue);
UINT MsiSummaryInfoPersist(MSIHANDLE hSummaryInfo);

// The running installation (a custom action's installer handle).
MSIHANDLE MsiGetActiveDatabase(MSIHANDLE hInstall);
UINT MsiGetTargetPathA(MSIHANDLE hInstall, LPCSTR szFolder, LPSTR szPathBuf, DWORD* pcchPathBuf);
UINT MsiGetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPSTR szValueBuf, DWORD* pcchValueBuf);
UINT MsiSetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPCSTR szValue);

}  // extern "C"

#endif  // _WIN32
