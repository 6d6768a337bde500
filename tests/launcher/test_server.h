/*
 * Test-side helpers on raw POSIX sockets. listenOn opens a loopback listener, freePortRun looks
 * for consecutive bindable ports, and ScriptedServer answers on a background thread. The
 * constructor picks the port and starts the thread, which accepts one connection at a time,
 * records the first read as a request and writes the scripted parts. The destructor stops and
 * joins the thread before closing the listener, and requests reads under the same mutex the thread
 * writes under.
 */
#pragma once
// A TCP server on 127.0.0.1 for the launcher's tests: each connection gets a
// scripted answer, sent in parts with pauses if asked.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace launchertest {

// Binds 127.0.0.1:port (0: any free one) and listens, or returns -1.
inline int listenOn(std::uint16_t port, std::uint16_t* bound = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    if (bound) {
        socklen_t length = sizeof address;
        // With port 0 the kernel picks the port, so getsockname is how the caller learns which one
        // was bound.
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        *bound = ntohs(address.sin_port);
    }
    return fd;
}

// A run of `count` consecutive free ports (each checked by binding it).
inline std::uint16_t freePortRun(int count) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::uint16_t base = 0;
        const int probe = listenOn(0, &base);
        if (probe < 0) continue;
        ::close(probe);
        // A base of at most 65000 keeps base + i within the 16-bit port range for counts up to
        // 536.
        if (base > 65000) continue;
        bool free = true;
        // Each port of the run is bound and released in turn, and the first one that cannot be
        // bound rejects this base.
        for (int i = 0; i < count && free; ++i) {
            const int fd = listenOn(static_cast<std::uint16_t>(base + i));
            free = fd >= 0;
            if (fd >= 0) ::close(fd);
        }
        if (free) return base;
    }
    return 0;
}

class ScriptedServer {
public:
    struct Part {
        std::string bytes;
        int pauseAfterMs = 0;
    };

    // Answers every connection with `parts`, after reading its request;
    // `holdOpenMs` keeps the connection open (silent) before closing.
    ScriptedServer(std::vector<Part> parts, int holdOpenMs = 0) : m_parts(std::move(parts)), m_holdOpenMs(holdOpenMs) {
        m_fd = listenOn(0, &m_port);
        // If listening failed, no thread starts and the port stays 0.
        if (m_fd >= 0) m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    std::uint16_t port() const { return m_port; }
    std::vector<std::string> requests() const {
        std::lock_guard lock(m_lock);
        return m_requests;
    }

private:
    void serve() {
        while (!m_stop) {
            pollfd ready{m_fd, POLLIN, 0};
            // The 50 ms poll timeout lets the loop see m_stop soon after the destructor sets it,
            // rather than blocking in accept.
            if (::poll(&ready, 1, 50) != 1) continue;
            const int peer = ::accept(m_fd, nullptr, nullptr);
            if (peer < 0) continue;
            char buffer[512];
            // A single recv is made, so the recorded request is whatever its first read returned,
            // at most 512 bytes.
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            {
                std::lock_guard lock(m_lock);
                m_requests.emplace_back(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
            }
            // Parts go out in order with a pause after each, which lets a test split an answer
            // across the client's reads.
            for (const Part& part : m_parts) {
                ::send(peer, part.bytes.data(), part.bytes.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(part.pauseAfterMs));
            }
            // The hold is waited out in 10 ms steps so that a stop cuts it short.
            for (int waited = 0; waited < m_holdOpenMs && !m_stop; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::close(peer);
        }
    }

    std::vector<Part> m_parts;
    int m_holdOpenMs;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
};

}  // namespace launchertest
