/*
 * Talks to the local server over loopback TCP. defineFreePort finds a port that can be bound, and
 * checkServer requests the root page and searches the reply for the expected server
 * identification. sendShutdownRequest sends the configured stop request. Each call opens its own
 * socket through openSocket, which starts the socket library first.
 */
#include "launcher/server_connection.h"

#include "common/thread/thread.h"
#include "launcher/messages.h"
#include "platform/sockets/sockets.h"

namespace launcher {

namespace sockets = platform::sockets;

namespace {

constexpr std::size_t kReceiveBlock = 256;
constexpr char kProbeRequest[] = "GET / HTTP/1.0\r\n\r\n";

// A failed startup sets kErrorOther and returns an empty socket; callers test isOpen.
sockets::TcpSocket openSocket(int& error) {
    if (!sockets::startup(1, 1)) {
        error = sockets::kErrorOther;
        return {};
    }
    return sockets::TcpSocket::create(error);
}

}  // namespace

PortChoice defineFreePort(logging::Logger& log, const PortSearch& search) {
    PortChoice choice;
    int error = 0;
    sockets::TcpSocket socket = openSocket(error);
    log.log("  determining free port...");
    if (!socket.isOpen()) return choice;
    log.log("  socket open");

    error = socket.bindLoopback(search.defaultPort);
    if (error == 0) {
        log.logf("  port %d is free", search.defaultPort);
        choice.found = true;
        choice.port = search.defaultPort;
        return choice;
    }
    log.log("  default port is busy");
    // Only address-in-use or access denied on the default port lead to the range search; any other
    // bind error gives no port.
    if (error != sockets::kErrorAddressInUse && error != sockets::kErrorAccess) return choice;

    // The range is half-open, from firstPort up to but not including endPort. A port found here
    // sets addPortArgument so the server is told to use it, and any error other than
    // address-in-use stops the search.
    for (unsigned port = search.firstPort; port < search.endPort; ++port) {
        error = socket.bindLoopback(static_cast<std::uint16_t>(port));
        if (error == 0) {
            log.logf("  port %d is free", port);
            choice.found = true;
            choice.port = static_cast<std::uint16_t>(port);
            choice.addPortArgument = true;
            return choice;
        }
        if (error != sockets::kErrorAddressInUse) {
            log.logf("  error 0x%x bind on port %d", error, port);
            return choice;
        }
        log.logf("  port %d is busy", port);
    }
    return choice;
}

bool checkServer(logging::Logger& log, std::uint16_t port, const std::string& serverId, std::atomic<int>& startError,
                 const ProbeTiming& timing) {
    int error = 0;
    sockets::TcpSocket socket = openSocket(error);
    log.log("  checking web server...");
    if (!socket.isOpen()) {
        startError = kStartErrorNoPort;
        return false;
    }
    log.log("  socket open, try connect");
    thread::sleep(timing.delayBeforeConnect);
    error = socket.connectLoopback(port);
    // A refused connection returns false without setting startError, so MainThread probes again
    // after a pause.
    if (error != 0) {
        log.logf("%d", error);
        return false;
    }
    log.log("  connect ok, try send request");
    if (socket.sendAll(kProbeRequest, sizeof kProbeRequest - 1) != 0) return false;
    log.log("  send ok, try receive answer");

    // The identification may straddle two blocks, so the answer so far is searched.
    std::string answer;
    // One byte more than a block, for the terminating zero the log needs.
    char block[kReceiveBlock + 1];
    for (;;) {
        const long received = socket.receive(block, kReceiveBlock, timing.receiveTimeout, error);
        if (received < 0) {
            if (error == sockets::kErrorTimedOut) log.logf("  no answer within %u ms", timing.receiveTimeout);
            return false;
        }
        // A zero count means the server closed the connection before the identification arrived.
        if (received == 0) return false;
        block[received] = '\0';
        log.logf("  receive ok, answer:<%s>", block);
        // Growth stops once the answer reaches kMaxProbeAnswer, which it may pass by up to one
        // block; later blocks are still logged but never searched.
        if (answer.size() < kMaxProbeAnswer) answer.append(block, static_cast<std::size_t>(received));
        // Searching the joined text matters: a reply split as "...Server: X" and "/1 ..." matches
        // "X/1" only once both blocks are in.
        if (answer.find(serverId) != std::string::npos) {
            log.log("  receive ok, answer correct");
            return true;
        }
    }
}

// Failures only end the call; MainThread repeats the request while the server's main still runs.
void sendShutdownRequest(logging::Logger& log, std::uint16_t port, const std::string& request) {
    int error = 0;
    sockets::TcpSocket socket = openSocket(error);
    log.log("  MainThread: shutdown server...");
    if (!socket.isOpen()) return;
    log.log("  socket open, try connect");
    if (socket.connectLoopback(port) != 0) return;
    log.logf("  connect ok, send request:<%s>", request.c_str());
    if (socket.sendAll(request.data(), request.size()) == 0) log.log("  shutdown request sent.");
}

}  // namespace launcher
