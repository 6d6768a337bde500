#include "launcher/server_connection.h"

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/launcher/test_log.h"
#include "tests/launcher/test_server.h"

namespace {

using launchertest::ScriptedServer;
using launchertest::TestLog;

const launcher::ProbeTiming kQuick{0, 2000};

// Default port `base`, then the range up to base + count - 1.
launcher::PortSearch searchFrom(std::uint16_t base, int count) {
    return {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + count)};
}

TEST(PortSearchTest, DefaultPortFree) {
    const std::uint16_t base = launchertest::freePortRun(4);
    ASSERT_NE(base, 0);
    TestLog log;
    const launcher::PortChoice choice = launcher::defineFreePort(log, searchFrom(base, 4));
    EXPECT_TRUE(choice.found);
    EXPECT_EQ(choice.port, base);
    EXPECT_FALSE(choice.addPortArgument);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"  determining free port...", "  socket open",
                                                     "  port " + std::to_string(base) + " is free"}));
    // Only tested: the port is free again for the server.
    const int again = launchertest::listenOn(base);
    EXPECT_GE(again, 0);
    ::close(again);
}

TEST(PortSearchTest, SkipsPortsHeldByOthers) {
    const std::uint16_t base = launchertest::freePortRun(5);
    ASSERT_NE(base, 0);
    // The default port and the first two of the range are taken.
    std::vector<int> held;
    for (int offset : {0, 1, 2}) held.push_back(launchertest::listenOn(static_cast<std::uint16_t>(base + offset)));
    for (int fd : held) ASSERT_GE(fd, 0);
    TestLog log;
    const launcher::PortChoice choice = launcher::defineFreePort(log, searchFrom(base, 5));
    EXPECT_TRUE(choice.found);
    EXPECT_EQ(choice.port, base + 3);
    EXPECT_TRUE(choice.addPortArgument);
    EXPECT_TRUE(log.inOrder({"  default port is busy", "  port " + std::to_string(base + 1) + " is busy",
                             "  port " + std::to_string(base + 2) + " is busy",
                             "  port " + std::to_string(base + 3) + " is free"}))
        << log.text();

    // Every port of the range taken: no choice.
    held.push_back(launchertest::listenOn(static_cast<std::uint16_t>(base + 3)));
    held.push_back(launchertest::listenOn(static_cast<std::uint16_t>(base + 4)));
    TestLog full;
    EXPECT_FALSE(launcher::defineFreePort(full, searchFrom(base, 5)).found);
    EXPECT_TRUE(full.has("  port " + std::to_string(base + 4) + " is busy")) << full.text();
    for (int fd : held) ::close(fd);
}

TEST(CheckServerTest, IdentificationFoundAcrossBlocks) {
    // 250 bytes of header, then the identification split over the 256-byte boundary.
    const std::string head = "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(250 - 24 - 2, 'p') + "\r\n";
    ASSERT_EQ(head.size(), 250u);
    ScriptedServer server({{head + "Server: J", 100}, {"etty/4.2.20\r\n\r\nbody", 0}});
    TestLog log;
    std::atomic<int> startError{0};
    EXPECT_TRUE(launcher::checkServer(log, server.port(), "Jetty/4.2.20", startError, kQuick)) << log.text();
    EXPECT_TRUE(log.inOrder({"  checking web server...", "  socket open, try connect", "  connect ok, try send request",
                             "  send ok, try receive answer", "  receive ok, answer correct"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(startError, 0);
}

TEST(CheckServerTest, WrongOrMissingAnswer) {
    TestLog log;
    std::atomic<int> startError{0};
    {
        ScriptedServer other({{"HTTP/1.0 200 OK\r\nServer: Apache\r\n\r\n", 0}});
        EXPECT_FALSE(launcher::checkServer(log, other.port(), "Jetty/4.2.20", startError, kQuick));
    }
    {
        // Accepts and never answers: the probe gives up after its receive limit.
        ScriptedServer silent({}, 5000);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(launcher::checkServer(log, silent.port(), "Jetty/4.2.20", startError, {0, 300}));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_TRUE(log.has("  no answer within 300 ms")) << log.text();
    }
    {
        std::uint16_t closedPort = 0;
        ::close(launchertest::listenOn(0, &closedPort));
        TestLog refused;
        EXPECT_FALSE(launcher::checkServer(refused, closedPort, "Jetty/4.2.20", startError, kQuick));
        EXPECT_EQ(refused.lines().back(), "10061") << "the error number alone on its line";
    }
    EXPECT_EQ(startError, 0) << "an answer that is not right is no start error";
}

TEST(ShutdownRequestTest, SendsTheWholeRequest) {
    ScriptedServer server({});
    TestLog log;
    launcher::sendShutdownRequest(log, server.port(), "GET /shutdown HTTP/1.0\r\n\r\n");
    for (int i = 0; i < 100 && server.requests().empty(); ++i) usleep(10000);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET /shutdown HTTP/1.0\r\n\r\n");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"  MainThread: shutdown server...", "  socket open, try connect",
                                                     "  connect ok, send request:<GET /shutdown HTTP/1.0\r\n\r\n>",
                                                     "  shutdown request sent."}));
}

}  // namespace
