// libmsi reports failures as GErrors of its own domain; the API speaks in
// Windows Installer result codes.
#pragma once

#include "platform/msi/msi.h"

#include <glib.h>

namespace msi_standin {

// Maps a libmsi error to the result code Windows Installer gives for it and
// frees the error. `fallback` is used for a missing or foreign error.
UINT takeResult(GError*& error, UINT fallback = ERROR_FUNCTION_FAILED);

}  // namespace msi_standin
