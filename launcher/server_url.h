#pragma once

#include <mutex>
#include <string>

namespace launcher {

// The start page's address: base, optional port, optional path. The port is
// written by the server thread and read by the shell's restarts, so it is
// guarded.
class ServerUrl {
public:
    ServerUrl(std::string base, std::string path);

    void setPort(const std::string& port);
    std::string toString() const;

private:
    const std::string m_base;
    const std::string m_path;
    mutable std::mutex m_lock;
    std::string m_port;
};

}  // namespace launcher
