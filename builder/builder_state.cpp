#include "builder/builder_state.h"

#include "msidb/last_error.h"
#include "msidb/msi_exception.h"

#include <optional>

#include <memory>
#include <string>

namespace quenlo {
namespace {

// The context lives until the process ends. At exit the database layer's
// handle table may already be gone, so no database call is made then: an open
// package is not committed, but its staged files and the cabinet's temporary
// files are removed and the log gets its last line.
class ContextSlot {
public:
    ~ContextSlot() {
        if (m_context) m_context->releaseAtExit();
        m_context.reset();  // finishes the log
    }

    BuildContext* get() const { return m_context.get(); }
    void reset(std::unique_ptr<BuildContext> context = nullptr) { m_context = std::move(context); }

private:
    std::unique_ptr<BuildContext> m_context;
};

std::int32_t g_imitLevel = 0;
ContextSlot g_currentContext;
std::mutex g_nativesMutex;

}  // namespace

std::unique_lock<std::mutex> serializeNatives() { return std::unique_lock<std::mutex>(g_nativesMutex); }

void logFailureDetail() noexcept {
    try {
        const std::optional<std::string> detail = msidb::takeLastErrorDetail();
        if (detail && g_currentContext.get() != nullptr) g_currentContext.get()->log().log(detail->c_str());
    } catch (...) {
        // The failure itself still reaches Java; only its detail is lost.
    }
}

void discardFailureDetail() noexcept {
    try {
        static_cast<void>(msidb::takeLastErrorDetail());
    } catch (...) {
        // Nothing was kept, or nothing can be: the next failure brings its own.
    }
}

std::int32_t imitLevel() { return g_imitLevel; }

void setImitLevel(std::int32_t level) {
    g_imitLevel = level;
    g_currentContext.reset();
}

bool gateAllowsFinish() { return g_imitLevel < 9 && g_currentContext.get() != nullptr; }

BuildContext* currentContext() { return g_currentContext.get(); }

BuildContext& contextForInit() {
    if (g_currentContext.get() == nullptr) g_currentContext.reset(std::make_unique<BuildContext>(g_imitLevel));
    return *g_currentContext.get();
}

msidb::Database& openPackage(const char* operation) {
    BuildContext* context = g_currentContext.get();
    if (context == nullptr) throw msidb::MsiException(std::string(operation) + ": no package is open", 0);
    return context->database(operation);
}

}  // namespace quenlo
