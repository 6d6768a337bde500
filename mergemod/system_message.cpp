// The system's texts for the result codes the merge engine and the builder meet.
#include "platform/merge/merge_module.h"

#include <cstdint>

namespace platform::merge {

// Returns fixed English text for a short list of result codes and an empty string for any other
// code, so callers must handle the empty result.
std::string systemMessage(HRESULT hr) {
    // The cast to an unsigned 32-bit value compares the code by its bit pattern, so negative
    // HRESULTs match the hexadecimal cases.
    switch (static_cast<std::uint32_t>(hr)) {
        case 0x00000000u:
            return "The operation completed successfully.";
        case 0x80004001u:
            return "Not implemented";
        case 0x80004003u:
            return "Invalid pointer";
        case 0x80004005u:
            return "Unspecified error";
        case 0x8000FFFFu:
            return "Catastrophic failure";
        case 0x80040154u:
            return "Class not registered";
        case 0x80070002u:
            return "The system cannot find the file specified.";
        case 0x80070003u:
            return "The system cannot find the path specified.";
        case 0x80070005u:
            return "Access is denied.";
        case 0x8007000Eu:
            return "Not enough memory resources are available to complete this operation.";
        case 0x80070057u:
            return "The parameter is incorrect.";
        case 0x8007006Eu:
            return "The system cannot open the device or file specified.";
        case 0x8007065Bu:
            return "Function failed during execution.";
        case 0x80070643u:
            return "Fatal error during installation.";
        default:
            return {};
    }
}

}  // namespace platform::merge
