// TCP on 127.0.0.1 with the Windows Sockets error numbers the launcher's
// port search and probes depend on.
#include "platform/sockets/sockets.h"

#include <cstdint>
#include <random>

#include <gtest/gtest.h>

namespace {

namespace sk = platform::sockets;

sk::TcpSocket openSocket() {
    int error = -1;
    sk::TcpSocket socket = sk::TcpSocket::create(error);
    EXPECT_TRUE(socket.isOpen());
    EXPECT_EQ(error, 0);
    return socket;
}

// Binds `socket` to some free port above the range the launcher searches.
std::uint16_t bindSomeFreePort(sk::TcpSocket& socket) {
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> ports(20000, 60000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(ports(random));
        if (socket.bindLoopback(port) == 0) return port;
    }
    ADD_FAILURE() << "no free port found";
    return 0;
}

TEST(SocketsTest, StartsForVersionOneOneAndLater) {
    EXPECT_FALSE(sk::startup(1, 0));
    EXPECT_FALSE(sk::startup(0, 9));
    EXPECT_TRUE(sk::startup(1, 1));
    EXPECT_TRUE(sk::startup(1, 1)) << "a second start is harmless";
}

TEST(SocketsTest, BusyPortIsAddressInUseUntilItsHolderCloses) {
    ASSERT_TRUE(sk::startup(1, 1));
    sk::TcpSocket holder = openSocket();
    const std::uint16_t port = bindSomeFreePort(holder);
    ASSERT_NE(port, 0);

    // Bound alone, and then listening: either way the port is taken.
    sk::TcpSocket other = openSocket();
    EXPECT_EQ(other.bindLoopback(port), sk::kErrorAddressInUse);
    ASSERT_EQ(holder.listen(), 0);
    EXPECT_EQ(other.bindLoopback(port), sk::kErrorAddressInUse);
    // The refused socket is still unbound: it may try another port, as the port search does.
    sk::TcpSocket spare = openSocket();
    const std::uint16_t next = bindSomeFreePort(spare);
    spare.close();
    EXPECT_EQ(other.bindLoopback(next), 0);

    // A moved socket keeps its port; the moved-from one holds nothing.
    sk::TcpSocket moved = std::move(holder);
    EXPECT_FALSE(holder.isOpen());
    EXPECT_TRUE(moved.isOpen());
    sk::TcpSocket third = openSocket();
    EXPECT_EQ(third.bindLoopback(port), sk::kErrorAddressInUse);
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(third.bindLoopback(port), 0) << "closing gives the port back at once";
}

TEST(SocketsTest, ConnectSendAndReceiveLimits) {
    ASSERT_TRUE(sk::startup(1, 1));
    sk::TcpSocket server = openSocket();
    const std::uint16_t port = bindSomeFreePort(server);
    ASSERT_NE(port, 0);

    // Bound but not listening: nobody answers.
    sk::TcpSocket refused = openSocket();
    EXPECT_EQ(refused.connectLoopback(port), sk::kErrorRefused);

    // Listening: the system completes the connection before anyone accepts it.
    ASSERT_EQ(server.listen(), 0);
    sk::TcpSocket client = openSocket();
    ASSERT_EQ(client.connectLoopback(port), 0);
    EXPECT_EQ(client.sendAll("GET / HTTP/1.0\r\n\r\n", 18), 0);
    char buffer[16];
    int error = 0;
    EXPECT_EQ(client.receive(buffer, sizeof buffer, 100, error), -1);
    EXPECT_EQ(error, sk::kErrorTimedOut) << "a silent peer ends the wait after the limit";
}

}  // namespace
