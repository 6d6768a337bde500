/*
 * Starts and watches child processes through posix_spawnp, each leading a process group of its
 * own. Copies of a Process share one ProcessState. Its lock serializes collecting the child with
 * waitid, and the reaped flag, once set, records that the child is gone, so its id is not
 * signalled afterwards. wait() blocks on a Linux process descriptor when there is one and
 * otherwise looks again every 10 ms.
 */
#include "platform/process/process.h"

#include "platform/threads/threads.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::process {

struct ProcessState {
    pid_t pid = 0;
    // -1 when pidfd_open failed; wait() then falls back to looking again in a loop.
    int pidfd = -1;
    std::mutex lock;
    bool reaped = false;

    ~ProcessState() {
        if (pidfd >= 0) ::close(pidfd);
    }

    // Collects the ended child once; caller holds `lock`.
    bool reapIfEnded() {
        if (reaped) return true;
        // Zeroed so that a WNOHANG call finding the child still running, which returns 0, leaves
        // si_pid at 0; only a matching pid counts as ended.
        siginfo_t info{};
        const int rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG);
        if (rc == 0 && info.si_pid == pid) {
            reaped = true;
        } else if (rc != 0 && errno == ECHILD) {
            reaped = true;  // someone else collected it
        }
        return reaped;
    }
};

Process Process::start(const std::vector<std::string>& arguments, const std::string& workingDirectory, int& error) {
    Process process;
    error = 0;
    if (arguments.empty() || arguments.front().empty()) {
        error = ENOENT;
        return process;
    }
    // A NUL inside a text would silently cut it short.
    for (const std::string& argument : arguments) {
        if (argument.find('\0') != std::string::npos) {
            error = EINVAL;
            return process;
        }
    }
    if (workingDirectory.find('\0') != std::string::npos) {
        error = EINVAL;
        return process;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    // Group 0 makes the child the leader of a new group whose id is its pid, which terminate()
    // relies on when it signals -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The child starts with default signal handling and nothing blocked,
    // whatever this process has arranged for itself.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

    pid_t pid = 0;
    // posix_spawnp searches PATH only when argv[0] holds no slash; its failure comes back as an
    // errno value in rc, not in errno.
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        error = rc;
        return process;
    }
    auto state = std::make_shared<ProcessState>();
    state->pid = pid;
    // A failed call leaves -1, which the destructor and wait() both handle.
    state->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    process.m_state = std::move(state);
    return process;
}

Process Process::startCommandLine(const std::string& commandLine, const std::string& workingDirectory, int& error) {
    return start(splitCommandLine(commandLine), workingDirectory, error);
}

std::uint32_t Process::wait(std::uint32_t milliseconds) const {
    if (!m_state) return threads::kWaitFailed;
    {
        std::lock_guard lock(m_state->lock);
        if (m_state->reapIfEnded()) return threads::kWaitObject0;
    }
    if (m_state->pidfd >= 0) {
        // The descriptor becomes readable once the process has ended. Polling happens outside the
        // lock, so terminate() and other waiters are not held up meanwhile.
        pollfd ended{m_state->pidfd, POLLIN, 0};
        const int timeout = milliseconds == threads::kInfinite ? -1 : static_cast<int>(milliseconds);
        int rc;
        while ((rc = ::poll(&ended, 1, timeout)) < 0 && errno == EINTR) {
        }
        if (rc < 0) return threads::kWaitFailed;
        std::lock_guard lock(m_state->lock);
        // A poll that timed out (rc 0) finds the child not ended here and reports a timeout.
        return m_state->reapIfEnded() ? threads::kWaitObject0 : threads::kWaitTimeout;
    }
    // Without a process descriptor: look again every few milliseconds.
    std::uint32_t waited = 0;
    for (;;) {
        {
            std::lock_guard lock(m_state->lock);
            if (m_state->reapIfEnded()) return threads::kWaitObject0;
        }
        // The child is always checked at least once, and a limit is rounded up to the next 10 ms
        // step. With 25 ms the checks fall at 0, 10, 20 and 30, and the last one returns
        // kWaitTimeout.
        if (milliseconds != threads::kInfinite && waited >= milliseconds) return threads::kWaitTimeout;
        threads::sleepMilliseconds(10);
        waited += 10;
    }
}

bool Process::terminate() const {
    if (!m_state) return false;
    std::lock_guard lock(m_state->lock);
    // The lock is held through the kills, so no concurrent wait() can collect the child between
    // this check and the signals. The pid is signalled besides its group so that the child is
    // reached even if it has left the group.
    if (m_state->reapIfEnded()) return false;
    // Until it is collected the id cannot be reused, so the group is still its own.
    ::kill(-m_state->pid, SIGKILL);
    ::kill(m_state->pid, SIGKILL);
    return true;
}

long Process::id() const { return m_state ? static_cast<long>(m_state->pid) : 0; }

std::string findInPath(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    // Entries are separated by colons; an empty one, as in "a::b", means the current directory.
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        std::string directory(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (directory.empty()) directory.push_back('.');
        const std::string candidate = directory + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

void exitNow(int code) { ::_exit(code); }

}  // namespace platform::process
