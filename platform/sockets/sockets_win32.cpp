#include "platform/sockets/sockets.h"

#include <winsock.h>

#include <climits>

namespace platform::sockets {

namespace {

// Windows Sockets is started once for the process and ended with it; every
// later start only checks that the running version serves the caller.
class WinsockSession {
public:
    WinsockSession(int major, int minor) { m_started = WSAStartup(MAKEWORD(major, minor), &m_data) == 0; }
    ~WinsockSession() {
        // At process end nothing is left to report a failed clean-up to.
        if (m_started) static_cast<void>(WSACleanup());
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    bool serves(int major, int minor) const {
        if (!m_started) return false;
        const int runningMajor = LOBYTE(m_data.wVersion);
        const int runningMinor = HIBYTE(m_data.wVersion);
        return runningMajor > major || (runningMajor == major && runningMinor >= minor);
    }

private:
    WSADATA m_data{};
    bool m_started = false;
};

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The header keeps the descriptor as an int: a 32-bit SOCKET value on this
// target, -1 being INVALID_SOCKET.
SOCKET native(int fd) { return static_cast<SOCKET>(fd); }

}  // namespace

bool startup(int major, int minor) {
    if (major < 1 || (major == 1 && minor < 1)) return false;  // the launcher needs at least 1.1
    static const WinsockSession session(major, minor);
    return session.serves(major, minor);
}

TcpSocket::~TcpSocket() { close(); }

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

TcpSocket TcpSocket::create(int& error) {
    TcpSocket socket;
    const SOCKET created = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (created == INVALID_SOCKET) {
        error = WSAGetLastError();
        return socket;
    }
    socket.m_fd = static_cast<int>(created);
    // Programs this process starts (the browser) must not hold the launcher's sockets.
    // Should that fail, a child would only hold an inherited copy; the socket still serves.
    static_cast<void>(SetHandleInformation(reinterpret_cast<HANDLE>(created), HANDLE_FLAG_INHERIT, 0));
    error = 0;
    return socket;
}

void TcpSocket::close() {
    // A failed close leaves nothing for the caller to act on; the descriptor is given up either way.
    if (m_fd >= 0) static_cast<void>(::closesocket(native(m_fd)));
    m_fd = -1;
}

int TcpSocket::bindLoopback(std::uint16_t port) {
    const sockaddr_in address = loopback(port);
    if (::bind(native(m_fd), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    return WSAGetLastError();
}

int TcpSocket::connectLoopback(std::uint16_t port) {
    const sockaddr_in address = loopback(port);
    if (::connect(native(m_fd), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    return WSAGetLastError();
}

int TcpSocket::listen() { return ::listen(native(m_fd), 16) == 0 ? 0 : WSAGetLastError(); }

int TcpSocket::sendAll(const char* data, std::size_t length) {
    while (length > 0) {
        const int part = length > INT_MAX ? INT_MAX : static_cast<int>(length);
        const int sent = ::send(native(m_fd), data, part, 0);
        if (sent == SOCKET_ERROR) return WSAGetLastError();
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return 0;
}

long TcpSocket::receive(char* buffer, std::size_t capacity, std::uint32_t timeoutMilliseconds, int& error) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(native(m_fd), &readable);
    timeval limit{static_cast<long>(timeoutMilliseconds / 1000), static_cast<long>(timeoutMilliseconds % 1000) * 1000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &limit);
    if (ready == 0) {
        error = kErrorTimedOut;
        return -1;
    }
    if (ready == SOCKET_ERROR) {
        error = WSAGetLastError();
        return -1;
    }
    const int part = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
    const int received = ::recv(native(m_fd), buffer, part, 0);
    if (received == SOCKET_ERROR) {
        error = WSAGetLastError();
        return -1;
    }
    error = 0;
    return received;
}

}  // namespace platform::sockets
