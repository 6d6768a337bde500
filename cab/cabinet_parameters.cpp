/*
 * Turns a CabinetError into one readable line. describe builds it from two lookups: meaning maps
 * the ErrorCode number to a phrase, and errnoText maps the listed errno-style numbers to a phrase
 * or null. Any value outside those lists falls back to "unknown error" or to the bare number.
 */
#include "cab/cabinet_parameters.h"

#include "cab/cabinet_failure.h"

namespace cab {
namespace {

const char* meaning(int code) {
    switch (static_cast<ErrorCode>(code)) {
        case ErrorCode::None:
            return "no error";
        case ErrorCode::OpenSource:
            return "the source file could not be opened";
        case ErrorCode::ReadSource:
            return "the source file could not be read";
        case ErrorCode::OutOfMemory:
            return "out of memory";
        case ErrorCode::TempFile:
            return "a temporary file could not be created, written, read or positioned";
        case ErrorCode::UnknownCompression:
            return "unknown compression type";
        case ErrorCode::CabinetFile:
            return "the cabinet file could not be created or written";
        case ErrorCode::UserAbort:
            return "the operation was stopped by its caller";
        case ErrorCode::Compressor:
            return "the compressor failed";
    }
    // Reached for any int outside the enum's listed values, since the cast accepts any number;
    // code 42, for example, gives "unknown error".
    return "unknown error";
}

const char* errnoText(int value) {
    switch (value) {
        case error_number::NotFound:
            return "no such file or directory";
        case error_number::IoError:
            return "input/output error";
        case error_number::BadHandle:
            return "bad file handle";
        case error_number::AccessDenied:
            return "access denied";
        case error_number::Exists:
            return "file exists";
        case error_number::Invalid:
            return "invalid argument";
        case error_number::TooManyFiles:
            return "too many open files";
        case error_number::TooLarge:
            return "too large";
        case error_number::DiskFull:
            return "no space left on device";
        default:
            // Null tells describe to print the errno number alone, with no text after it.
            return nullptr;
    }
}

}  // namespace

std::string describe(const CabinetError& error) {
    std::string text = meaning(error.code);
    text += " (error ";
    text += std::to_string(error.code);
    // When errno is error_number::None, nothing is added; code 3 with no errno, for example, reads
    // "out of memory (error 3)".
    if (error.errnoValue != error_number::None) {
        text += ", errno ";
        text += std::to_string(error.errnoValue);
        if (const char* what = errnoText(error.errnoValue)) {
            text += ": ";
            text += what;
        }
    }
    text += ')';
    return text;
}

}  // namespace cab
