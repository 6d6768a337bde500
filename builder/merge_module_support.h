#pragma once
// Merging a merge module into a written package through the platform's merge engine,
// then embedding the module's cabinet as a further medium of the package.

#include "platform/merge/merge_module.h"

#include <stdexcept>
#include <string>

namespace quenlo {

// A failing call of the merge component, with its HRESULT.
class ComError : public std::runtime_error {
public:
    ComError(platform::merge::HRESULT hr, const std::string& description);
    platform::merge::HRESULT code() const { return m_code; }

private:
    platform::merge::HRESULT m_code;
};

// The message of a failing HRESULT: the system's text for it, else "IDispatch error #n"
// for codes above 0x80040200 up to 0x8004FFFF, else "Unknown error 0x...", followed by
// the component's own description when it gave one.
std::string comErrorMessage(platform::merge::HRESULT hr, const std::string& description = {});

// Where the cabinet of the next module with files goes: the first takes "mmjre.cab" on
// DiskId 2, later ones "mmjre2.cab" on DiskId 3 and so on, so none loses its cabinet.
struct ModuleMedium {
    std::string streamName;
    int diskId = 2;
};

// Merges the module at `modulePath` into the package at `packagePath` (the module's
// components into `feature`, its TARGETDIR redirected to `redirectDir`; nullptr for an
// absent text), commits, and embeds the module's cabinet with its Media row. Raises
// ComError for a failing component call and msidb::MsiException for everything else.
// A module that is refused leaves the package file as it was.
void mergeModuleIntoPackage(const std::string& packagePath, const char* modulePath, const char* feature,
                            const char* redirectDir);

}  // namespace quenlo
