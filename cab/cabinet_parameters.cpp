#include "cab/cabinet_parameters.h"

namespace cab {
namespace {

const char* meaning(int code) {
    switch (static_cast<ErrorCode>(code)) {
    case ErrorCode::None: return "no error";
    case ErrorCode::OpenSource: return "the source file could not be opened";
    case ErrorCode::ReadSource: return "the source file could not be read";
    case ErrorCode::OutOfMemory: return "out of memory";
    case ErrorCode::TempFile: return "a temporary file could not be created, written, read or positioned";
    case ErrorCode::UnknownCompression: return "unknown compression type";
    case ErrorCode::CabinetFile: return "the cabinet file could not be created or written";
    case ErrorCode::UserAbort: return "the operation was stopped by its caller";
    case ErrorCode::Compressor: return "the compressor failed";
    }
    return "unknown error";
}

const char* errnoText(int value) {
    switch (value) {
    case 2: return "no such file or directory";
    case 5: return "input/output error";
    case 9: return "bad file handle";
    case 13: return "access denied";
    case 17: return "file exists";
    case 22: return "invalid argument";
    case 24: return "too many open files";
    case 27: return "too large";
    case 28: return "no space left on device";
    default: return nullptr;
    }
}

}  // namespace

std::string describe(const CabinetError& error) {
    std::string text = meaning(error.code);
    text += " (error ";
    text += std::to_string(error.code);
    if (error.errnoValue != 0) {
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
