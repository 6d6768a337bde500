/*
 * Lists the built-in providers in the order they fill a tree, the JavaSoft keys first.
 */
#include "platform/registry/defaults.h"

namespace platform::registry {

std::span<const DefaultsProvider> defaultsProviders() {
    static constexpr DefaultsProvider kProviders[] = {
        addJavaSoftDefaults,
        addBrowserDefaults,
    };
    return kProviders;
}

}  // namespace platform::registry
