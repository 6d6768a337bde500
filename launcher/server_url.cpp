/*
 * Builds the start page's address from a fixed base, an optional port set after construction and
 * an optional path; only the port is read under the lock, as base and path are const.
 */
#include "launcher/server_url.h"

namespace launcher {

ServerUrl::ServerUrl(std::string base, std::string path) : m_base(std::move(base)), m_path(std::move(path)) {}

void ServerUrl::setPort(const std::string& port) {
    std::lock_guard lock(m_lock);
    m_port = port;
}

std::string ServerUrl::toString() const {
    std::string url = m_base;
    {
        std::lock_guard lock(m_lock);
        if (!m_port.empty()) url += ":" + m_port;
    }
    if (!m_path.empty()) {
        if (m_path.front() != '/' && m_path.front() != '\\') url += '/';
        url += m_path;
    }
    return url;
}

}  // namespace launcher
