#pragma once
// TCP on the loopback address 127.0.0.1. Errors are Windows Sockets numbers
// on every platform, since the launcher's logic and log lines depend on them.

#include <cstddef>
#include <cstdint>

namespace platform::sockets {

inline constexpr int kErrorAccess = 10013;        // WSAEACCES
inline constexpr int kErrorInvalid = 10022;       // WSAEINVAL
inline constexpr int kErrorTooMany = 10024;       // WSAEMFILE
inline constexpr int kErrorWouldBlock = 10035;    // WSAEWOULDBLOCK
inline constexpr int kErrorAddressInUse = 10048;  // WSAEADDRINUSE
inline constexpr int kErrorNotAvailable = 10049;  // WSAEADDRNOTAVAIL
inline constexpr int kErrorNetUnreachable = 10051;
inline constexpr int kErrorConnReset = 10054;  // WSAECONNRESET
inline constexpr int kErrorNoBuffers = 10055;
inline constexpr int kErrorNotConnected = 10057;
inline constexpr int kErrorTimedOut = 10060;     // WSAETIMEDOUT
inline constexpr int kErrorRefused = 10061;      // WSAECONNREFUSED
inline constexpr int kErrorOther = 10000 + 107;  // nothing better fits (WSASYSNOTREADY)

// Starts the socket system with the given version (Windows Sockets 1.1 for
// the launcher); true when sockets can be used.
bool startup(int major, int minor);

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // An open socket, or a closed one with `error` set.
    static TcpSocket create(int& error);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Each returns 0 or the error number.
    int bindLoopback(std::uint16_t port);
    int connectLoopback(std::uint16_t port);
    int listen();
    int sendAll(const char* data, std::size_t length);
    // Bytes received (0: the peer closed) or -1 with `error` set; after
    // `timeoutMilliseconds` without data the error is kErrorTimedOut.
    long receive(char* buffer, std::size_t capacity, std::uint32_t timeoutMilliseconds, int& error);

private:
    int m_fd = -1;
};

}  // namespace platform::sockets
