#pragma once
// The launcher's conversations with its server over TCP on 127.0.0.1: the
// free-port search, the probe and the shutdown request.

#include <atomic>
#include <cstdint>
#include <string>

#include "common/logger.h"

namespace launcher {

struct PortSearch {
    std::uint16_t defaultPort = 80;
    std::uint16_t firstPort = 1024;
    std::uint16_t endPort = 2024;  // not tried
};

struct PortChoice {
    bool found = false;
    std::uint16_t port = 0;
    bool addPortArgument = false;  // another port than the default one
};

// Tests the default port, then the range, binding one socket; the port is
// released again before returning.
PortChoice defineFreePort(logging::Logger& log, const PortSearch& search = {});

struct ProbeTiming {
    std::uint32_t delayBeforeConnect = 2000;
    // A server that accepts and stays silent: each receive waits this long.
    std::uint32_t receiveTimeout = 5000;
};

// The most of an answer a probe reads while looking for the identification.
inline constexpr std::size_t kMaxProbeAnswer = 64 * 1024;

// One probe: true when the answer holds `serverId`. A socket that cannot be
// created records start error 3.
bool checkServer(logging::Logger& log, std::uint16_t port, const std::string& serverId, std::atomic<int>& startError,
                 const ProbeTiming& timing = {});

// Sends `request` (already ending in its blank line); reads no answer.
void sendShutdownRequest(logging::Logger& log, std::uint16_t port, const std::string& request);

}  // namespace launcher
