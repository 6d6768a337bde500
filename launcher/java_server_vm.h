#pragma once

#include "launcher/server_vm.h"

namespace launcher {

// The server's VM in this process, through the Java VM host.
std::unique_ptr<ServerVm> makeJavaServerVm();

}  // namespace launcher
