/*
 * Implements the loopback TCP socket over POSIX calls and turns each errno into one of the
 * header's kError codes. A TcpSocket owns one descriptor, or -1 when it has none. create makes it;
 * bindLoopback and listen, or connectLoopback, give it its role; sendAll and receive move the
 * bytes. Calls cut short by a signal are retried, not reported.
 */
#include "platform/sockets/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::sockets {

namespace {

// Any errno not listed here comes back as kErrorOther, so callers only ever see this small set of
// codes.
int windowsError(int code) {
    switch (code) {
        case EADDRINUSE:
            return kErrorAddressInUse;
        case EACCES:
        case EPERM:
            return kErrorAccess;
        case EINVAL:
            return kErrorInvalid;
        case EMFILE:
        case ENFILE:
            return kErrorTooMany;
        case EAGAIN:
            return kErrorWouldBlock;
        case EADDRNOTAVAIL:
            return kErrorNotAvailable;
        case ENETUNREACH:
            return kErrorNetUnreachable;
        case ECONNRESET:
        case EPIPE:
            return kErrorConnReset;
        case ENOBUFS:
        case ENOMEM:
            return kErrorNoBuffers;
        case ENOTCONN:
            return kErrorNotConnected;
        case ETIMEDOUT:
            return kErrorTimedOut;
        case ECONNREFUSED:
            return kErrorRefused;
        default:
            return kErrorOther;
    }
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

bool startup(int major, int minor) {
    // Nothing is started; the result only says whether the asked-for version is 1.1 or later, so
    // 1.0 gives false and 2.0 gives true.
    return major > 1 || (major == 1 && minor >= 1);  // POSIX sockets need no start
}

TcpSocket::~TcpSocket() { close(); }

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed first, and the source is left at -1 so that its destructor
        // closes nothing.
        close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

TcpSocket TcpSocket::create(int& error) {
    TcpSocket socket;
    // SOCK_CLOEXEC keeps the descriptor out of programs this process later executes. On failure
    // m_fd stays negative, so close does nothing.
    socket.m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    error = socket.m_fd < 0 ? windowsError(errno) : 0;
    return socket;
}

void TcpSocket::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

int TcpSocket::bindLoopback(std::uint16_t port) {
    const sockaddr_in address = loopback(port);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    return windowsError(errno);
}

int TcpSocket::connectLoopback(std::uint16_t port) {
    const sockaddr_in address = loopback(port);
    int rc;
    while ((rc = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 && errno == EINTR) {
    }
    return rc == 0 ? 0 : windowsError(errno);
}

int TcpSocket::listen() { return ::listen(m_fd, 16) == 0 ? 0 : windowsError(errno); }

int TcpSocket::sendAll(const char* data, std::size_t length) {
    while (length > 0) {
        // With MSG_NOSIGNAL a write to a closed peer fails with EPIPE, reported as
        // kErrorConnReset, instead of raising SIGPIPE. A short send moves data and length on and
        // loops.
        const ssize_t sent = ::send(m_fd, data, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return windowsError(errno);
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return 0;
}

long TcpSocket::receive(char* buffer, std::size_t capacity, std::uint32_t timeoutMilliseconds, int& error) {
    pollfd ready{m_fd, POLLIN, 0};
    int rc;
    // 0xFFFFFFFF becomes -1 as an int, which poll takes as no time limit.
    while ((rc = ::poll(&ready, 1, static_cast<int>(timeoutMilliseconds))) < 0 && errno == EINTR) {
    }
    if (rc == 0) {
        error = kErrorTimedOut;
        return -1;
    }
    if (rc < 0) {
        error = windowsError(errno);
        return -1;
    }
    ssize_t received;
    while ((received = ::recv(m_fd, buffer, capacity, 0)) < 0 && errno == EINTR) {
    }
    if (received < 0) {
        error = windowsError(errno);
        return -1;
    }
    error = 0;
    // Zero means the peer closed the connection in order.
    return static_cast<long>(received);
}

}  // namespace platform::sockets
