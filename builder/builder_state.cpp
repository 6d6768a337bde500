#include "builder/builder_state.h"

#include "msidb/msi_exception.h"

#include <memory>
#include <string>

namespace quenlo {
namespace {

// The context lives until the process ends. At exit the database layer's
// handle table may already be gone, so the context is left as it is then:
// an open package is not committed, and every log line is already written.
class ContextSlot {
public:
    ~ContextSlot() { static_cast<void>(m_context.release()); }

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
