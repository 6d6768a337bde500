/*
 * Implements Record on the Windows Installer record API. Each getter and setter passes the owned
 * handle to one API call and turns a failing result into MsiException. getString asks for the
 * length first and then reads the text, and readStreamToFile copies a stream into a file in chunks
 * of 1024 bytes.
 */
#include "msidb/record.h"

#include "platform/files/file_system.h"

#include "msidb/msi_exception.h"

#include <vector>

namespace msidb {

void Record::create(unsigned count) {
    const MSIHANDLE created = MsiCreateRecord(count);
    // The old record is released before the check, so a failed creation leaves this Record holding
    // no handle.
    m_handle.reset(created);
    if (created == 0) throw MsiException("Cannot create new record object", 0);
    if (const UINT result = MsiRecordClearData(created); result != ERROR_SUCCESS)
        throw MsiException("MsiRecordClearData() fails", result);
}

unsigned Record::fieldCount() const {
    const UINT count = MsiRecordGetFieldCount(m_handle.get());
    // A count of -1 from the API is the failure signal.
    if (count == static_cast<UINT>(-1)) throw MsiException("MsiRecordGetFieldCount fails", 0);
    return count;
}

unsigned Record::dataSize(unsigned field) const {
    const UINT size = MsiRecordDataSize(m_handle.get(), field);
    // Any result of 0 raises.
    if (size == 0) throw MsiException("MsiRecordDataSize fails", 0);
    return size;
}

bool Record::isNull(unsigned field) const {
    const BOOL result = MsiRecordIsNull(m_handle.get(), field);
    // MsiRecordIsNull returns ERROR_INVALID_HANDLE inside its BOOL result, and only exactly 1
    // counts as null.
    if (result == static_cast<BOOL>(ERROR_INVALID_HANDLE))
        throw MsiException("An invalid or inactive handle was supplied", 0);
    return result == 1;
}

// The API result is returned as it is, with no error check.
int Record::getInteger(unsigned field) const { return MsiRecordGetInteger(m_handle.get(), field); }

std::string Record::getString(unsigned field) const {
    // The one-character buffer together with a size of 0 only asks for the length. For "abc" the
    // size comes back as 3, and the second call gets a buffer and capacity of 4, which leaves room
    // for the terminator.
    char empty[1] = {'\0'};
    DWORD size = 0;
    // Only delivers the length; its result says nothing the second call would not.
    static_cast<void>(MsiRecordGetStringA(m_handle.get(), field, empty, &size));
    // An empty or null field returns at once, without the second call.
    if (size == 0) return {};
    std::vector<char> buffer(size + 1);
    DWORD capacity = size + 1;
    if (const UINT result = MsiRecordGetStringA(m_handle.get(), field, buffer.data(), &capacity);
        result != ERROR_SUCCESS)
        throw MsiException("MsiRecordGetString() fails", result);
    // The string is built from the C string, so it ends at the first NUL character.
    return std::string(buffer.data());
}

void Record::getString(unsigned field, std::string& out) const {
    out.clear();
    out = getString(field);
}

// On entry, size is the buffer's capacity; on return it is the number of characters, and too small
// a buffer raises.
char* Record::getString(unsigned field, char* buffer, DWORD& size) const {
    if (const UINT result = MsiRecordGetStringA(m_handle.get(), field, buffer, &size); result != ERROR_SUCCESS)
        throw MsiException("MsiRecordGetString() fails", result);
    return buffer;
}

void Record::readStream(unsigned field, char* buffer, DWORD& size) const {
    if (const UINT result = MsiRecordReadStream(m_handle.get(), field, buffer, &size); result != ERROR_SUCCESS)
        throw MsiException("MsiRecordReadStream() fails", result);
}

void Record::readStreamToFile(unsigned field, const std::string& path) const {
    // A file that cannot be created or written would lose the stream while the caller
    // goes on as if it had it: both are raised. A failing read ends the copy quietly.
    platform::files::AppendFile file;
    if (const int error = file.open(path); error != 0)
        throw MsiException("Cannot write the stream to '" + path + "': " + platform::files::describeError(error), 0);
    char szBuf[1024];
    DWORD cbBuf = sizeof szBuf;
    // The loop stops once a read returns fewer than 1024 bytes. A stream of exactly 2048 bytes
    // therefore takes a third read, which returns 0 bytes.
    do {
        // Reset on every pass, because each read overwrites the count with the number of bytes it
        // delivered.
        cbBuf = sizeof szBuf;
        if (MsiRecordReadStream(m_handle.get(), field, szBuf, &cbBuf) != ERROR_SUCCESS) break;  // ends quietly
        if (!file.write(szBuf, cbBuf))
            throw MsiException("Cannot write the stream to '" + path + "': the write failed", 0);
    } while (cbBuf == sizeof szBuf);
}

void Record::setInteger(unsigned field, int value) {
    if (const UINT result = MsiRecordSetInteger(m_handle.get(), field, value); result != ERROR_SUCCESS)
        throw MsiException("MsiRecordSetInteger() fails", result);
}

void Record::setString(unsigned field, const std::string& text) { setString(field, text.c_str()); }

void Record::setString(unsigned field, const char* text) {
    if (const UINT result = MsiRecordSetStringA(m_handle.get(), field, text); result != ERROR_SUCCESS)
        throw MsiException("MsiRecordSetString() fails", result);
}

void Record::setStream(unsigned field, const std::string& path) { setStream(field, path.c_str()); }

void Record::setStream(unsigned field, const char* path) {
    if (const UINT result = MsiRecordSetStreamA(m_handle.get(), field, path); result != ERROR_SUCCESS)
        throw MsiException("MsiRecordSetStream() fails", result);
}

}  // namespace msidb
