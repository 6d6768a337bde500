// The one exception of the database layer: a message and the Windows
// Installer result code behind it (0 when there is none).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace msidb {

class MsiException : public std::runtime_error {
public:
    explicit MsiException(const std::string& message, std::uint32_t code = 0)
        : std::runtime_error(message), m_code(code) {}
    ~MsiException() override = default;

    std::uint32_t code() const noexcept { return m_code; }

private:
    std::uint32_t m_code;
};

}  // namespace msidb
