// libmsi reports through GLib's log; those lines are for us, not for the
// user's terminal. QUENLO_MSI_DEBUG=1 lets them through.
#pragma once

namespace msi_standin {
void quietGlibWarnings();
}
