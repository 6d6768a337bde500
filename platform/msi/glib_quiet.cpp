/*
 * Routes libmsi's and GLib's log output through one filtering handler, installed at most once per
 * process by quietGlibWarnings. The handler replaces GLib's default handler and is also set per
 * domain for Libmsi, libmsi, GLib-GObject and GLib. It passes a message on only when
 * QUENLO_MSI_DEBUG is set.
 */
#include "platform/msi/glib_quiet.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>

namespace msi_standin {
namespace {

void filteredHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    // Read once, on the first message: "1" or "yes" shows messages, while "0", "" or an unset
    // variable hides them.
    static const bool verbose = [] {
        const char* value = std::getenv("QUENLO_MSI_DEBUG");
        return value && *value && *value != '0';
    }();
    if (verbose) g_log_default_handler(domain, level, message, nullptr);
    // Otherwise dropped on purpose: the API reports every failure by its result code.
}

}  // namespace

void quietGlibWarnings() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Every level except G_LOG_LEVEL_ERROR, which these domain handlers leave alone.
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK & ~G_LOG_LEVEL_ERROR);
        g_log_set_default_handler(filteredHandler, nullptr);
        g_log_set_handler("Libmsi", levels, filteredHandler, nullptr);
        g_log_set_handler("libmsi", levels, filteredHandler, nullptr);
        g_log_set_handler("GLib-GObject", levels, filteredHandler, nullptr);
        g_log_set_handler("GLib", levels, filteredHandler, nullptr);
    });
}

}  // namespace msi_standin
