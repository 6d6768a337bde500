// The free-port search on the platform's sockets alone, so that it runs under
// Windows Sockets too: ports held by others are skipped and logged as busy.
#include "launcher/server_connection.h"
#include "platform/sockets/sockets.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/launcher/test_log.h"

namespace {

namespace sk = platform::sockets;
using launchertest::TestLog;

// A socket bound to 127.0.0.1:`port` and listening, as a server holds its
// port; closed when the bind failed (`error` tells why).
sk::TcpSocket holdPort(std::uint16_t port, int& error) {
    sk::TcpSocket socket = sk::TcpSocket::create(error);
    if (!socket.isOpen()) return socket;
    error = socket.bindLoopback(port);
    if (error == 0) error = socket.listen();
    if (error != 0) socket.close();
    return socket;
}

sk::TcpSocket holdPort(std::uint16_t port) {
    int error = 0;
    return holdPort(port, error);
}

// The first of `count` consecutive free ports, somewhere above the launcher's own range.
std::uint16_t freePortRun(int count) {
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> bases(20000, 60000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto base = static_cast<std::uint16_t>(bases(random));
        bool free = true;
        for (int i = 0; i < count && free; ++i) free = holdPort(static_cast<std::uint16_t>(base + i)).isOpen();
        if (free) return base;
    }
    return 0;
}

// Default port `base`, then the range up to base + count - 1.
launcher::PortSearch searchFrom(std::uint16_t base, int count) {
    return {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + count)};
}

std::string busyLine(unsigned port) { return "  port " + std::to_string(port) + " is busy"; }
std::string freeLine(unsigned port) { return "  port " + std::to_string(port) + " is free"; }

class PortSearchTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sk::startup(1, 1)); }
};

TEST_F(PortSearchTest, DefaultPortFree) {
    const std::uint16_t base = freePortRun(4);
    ASSERT_NE(base, 0);
    TestLog log;
    const launcher::PortChoice choice = launcher::defineFreePort(log, searchFrom(base, 4));
    EXPECT_TRUE(choice.found);
    EXPECT_EQ(choice.port, base);
    EXPECT_FALSE(choice.addPortArgument);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"  determining free port...", "  socket open", freeLine(base)}));
    // Only tested: the port is free again for the server.
    EXPECT_TRUE(holdPort(base).isOpen());
}

TEST_F(PortSearchTest, SkipsPortsHeldByOthers) {
    const std::uint16_t base = freePortRun(5);
    ASSERT_NE(base, 0);
    // The default port and the first two of the range are taken.
    std::vector<sk::TcpSocket> held;
    for (int offset : {0, 1, 2}) held.push_back(holdPort(static_cast<std::uint16_t>(base + offset)));
    for (const sk::TcpSocket& socket : held) ASSERT_TRUE(socket.isOpen());
    TestLog log;
    const launcher::PortChoice choice = launcher::defineFreePort(log, searchFrom(base, 5));
    EXPECT_TRUE(choice.found);
    EXPECT_EQ(choice.port, base + 3);
    EXPECT_TRUE(choice.addPortArgument);
    EXPECT_TRUE(log.inOrder({"  default port is busy", busyLine(base + 1), busyLine(base + 2), freeLine(base + 3)}))
        << log.text();

    // Every port of the range taken: no choice.
    held.push_back(holdPort(static_cast<std::uint16_t>(base + 3)));
    held.push_back(holdPort(static_cast<std::uint16_t>(base + 4)));
    TestLog full;
    EXPECT_FALSE(launcher::defineFreePort(full, searchFrom(base, 5)).found);
    EXPECT_TRUE(full.has(busyLine(base + 4))) << full.text();
    EXPECT_FALSE(full.has(freeLine(base + 4))) << full.text();
}

// The launcher's own ports: 80, then 1024 to 2023. Port 80 is held here when
// this process may bind it; where it may not, the search is refused it just
// the same (10013) and goes on to the range all the same.
TEST_F(PortSearchTest, LaunchersRangeSkipsABusyPort) {
    int error80 = 0;
    const sk::TcpSocket port80 = holdPort(80, error80);
    ASSERT_TRUE(port80.isOpen() || error80 == sk::kErrorAddressInUse || error80 == sk::kErrorAccess) << error80;

    const launcher::PortSearch launchers;
    // The first free port of the range, leaving at least one after it.
    sk::TcpSocket held;
    unsigned heldPort = launchers.firstPort;
    for (; heldPort + 1 < launchers.endPort; ++heldPort) {
        held = holdPort(static_cast<std::uint16_t>(heldPort));
        if (held.isOpen()) break;
    }
    ASSERT_TRUE(held.isOpen()) << "no free port from 1024 on";

    TestLog log;
    const launcher::PortChoice choice = launcher::defineFreePort(log);
    ASSERT_TRUE(choice.found) << log.text();
    EXPECT_GT(choice.port, heldPort);
    EXPECT_TRUE(choice.addPortArgument);
    EXPECT_TRUE(log.inOrder({"  determining free port...", "  socket open", "  default port is busy",
                             busyLine(heldPort), freeLine(choice.port)}))
        << log.text();
}

}  // namespace
