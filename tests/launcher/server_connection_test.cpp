/*
 * Drives the launcher's server probe and shutdown request against a scripted local server, and
 * checks the verdict, the exact bytes sent and the log lines written. checkServer must find the
 * identification even when it arrives split across reads. It must fail on a wrong answer, a silent
 * server or a refused connection, and none of these may set the start-error flag.
 * sendShutdownRequest must deliver its request whole.
 */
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

// The silent-server case passes 300 as the second value and the log then names a 300 ms limit, so
// the second value is the receive limit in milliseconds.
const launcher::ProbeTiming kQuick{0, 2000};

TEST(CheckServerTest, IdentificationFoundAcrossBlocks) {
    // 250 bytes of header, then the identification split over the 256-byte boundary.
    const std::string head = "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(250 - 24 - 2, 'p') + "\r\n";
    // The fixed header text is 24 bytes, the pad 224 and the closing CRLF 2, making exactly 250,
    // so the 9 bytes of "Server: J" run past byte 256.
    ASSERT_EQ(head.size(), 250u);
    // The first part ends mid-word, and the server pauses 100 ms before sending the rest.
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
    // The server records requests on its own thread, so the test polls up to 100 times 10 ms for
    // the request to appear.
    for (int i = 0; i < 100 && server.requests().empty(); ++i) usleep(10000);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET /shutdown HTTP/1.0\r\n\r\n");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"  MainThread: shutdown server...", "  socket open, try connect",
                                                     "  connect ok, send request:<GET /shutdown HTTP/1.0\r\n\r\n>",
                                                     "  shutdown request sent."}));
}

}  // namespace
