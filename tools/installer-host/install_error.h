// A failure that ends the installation with Windows Installer's fatal-error result.
#pragma once

#include <stdexcept>

namespace installer_host {

inline constexpr unsigned kFatalError = 1603;

class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace installer_host
