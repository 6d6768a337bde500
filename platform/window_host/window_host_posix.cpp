/*
 * The headless window host keeps windows as records in one process-wide Host table, guarded by a
 * single mutex. Messages posted from any thread go into one shared queue, which getMessage drains
 * on the loop's thread. Window procedures are called with that mutex released, so they may call
 * back into the host. Each created window tries to bind a per-user abstract socket, and its
 * InstanceListener thread turns messages from other processes into postMessage calls. SIGINT and
 * SIGTERM go through a self-pipe to a detached thread, which posts the exit command to the window
 * set by routeExitSignals.
 */
#include "platform/window_host/window_host.h"

#include "platform/window_host/immortal.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform::window_host {

namespace {

// Windows error numbers, so that createWindow reports the codes the header promises on every
// system.
constexpr std::uint32_t kErrorInvalidWindowHandle = 1400;
constexpr std::uint32_t kErrorClassDoesNotExist = 1411;

// Listens for messages that another process posts to one of our windows.
class InstanceListener {
public:
    // Takes ownership of the bound, listening socket and starts the serving thread at once. The
    // thread captures this, so the object can be neither copied nor moved.
    InstanceListener(int socket, Window window);
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

private:
    void serve();

    int m_socket;
    // A self-pipe: the destructor writes to m_stop[1] to wake serve out of poll. Both ends stay -1
    // when the pipe could not be made.
    int m_stop[2] = {-1, -1};
    Window m_window;
    std::thread m_thread;
};

// icons maps a tray icon id to its tip. listener is null when the socket could not be made or
// another process already bound the address.
struct WindowRecord {
    std::string className;
    std::string title;
    WindowProc procedure = nullptr;
    bool visible = false;
    std::map<std::uint32_t, std::string> icons;
    std::unique_ptr<InstanceListener> listener;
};

// Everything the host knows, guarded by lock. posted wakes getMessage on each post or quit
// request.
struct Host {
    std::mutex lock;
    std::condition_variable posted;
    std::map<std::string, WindowProc> classes;
    std::map<Window, WindowRecord> windows;
    std::deque<Message> queue;
    // Starts at 1 because Window 0 means none.
    Window nextWindow = 1;
    bool quit = false;
    int quitCode = 0;
    // Exit signals
    Window signalWindow = 0;
    WParam signalCommand = 0;
    // Set when a signal came while no window was routed. routeExitSignals delivers it once a
    // window is given, and several such signals collapse into one.
    bool signalPending = false;
};

// Never destroyed (immortal.h): the signal thread may use it until the process is gone.
Host& host() {
    static Immortal<Host> instance;
    return instance.get();
}

// Copies the procedure pointer out under the lock, so callers invoke it after the lock is
// released. Returns null for an unknown or destroyed window.
WindowProc procedureOf(Window window) {
    Host& h = host();
    std::lock_guard lock(h.lock);
    const auto found = h.windows.find(window);
    return found == h.windows.end() ? nullptr : found->second.procedure;
}

// The per-user address of a window: class and title hashed into an abstract
// socket name (which needs no file and vanishes with its process).
sockaddr_un instanceAddress(const std::string& className, const std::string& title, socklen_t& length) {
    // A 64-bit xor-multiply hash over both texts. The 0x1f mixed after each text keeps ("ab", "c")
    // and ("a", "bc") apart.
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](const std::string& text) {
        for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0x1f) * 1099511628211ull;
    };
    mix(className);
    mix(title);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays zero from the value-initialisation, which places the name in the abstract
    // namespace. The user id in the name keeps users apart.
    const int written = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "lumvane-window-%u-%016llx",
                                      static_cast<unsigned>(getuid()), static_cast<unsigned long long>(hash));
    // The length counts the leading zero byte and the written characters but no terminator,
    // because abstract names are matched by exact length. For example, a 30-character name gives
    // offsetof(sun_path) + 31.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + written);
    return address;
}

// The wire format shared by postToOtherInstance and serve. Its fixed-width fields give both
// processes the same size and layout.
struct Posted {
    std::uint64_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
};

InstanceListener::InstanceListener(int socket, Window window) : m_socket(socket), m_window(window) {
    // Without the pipe the thread still starts, but serve returns at once, since nothing could
    // ever wake it to stop.
    if (pipe2(m_stop, O_CLOEXEC) != 0) m_stop[0] = m_stop[1] = -1;
    m_thread = std::thread([this] { serve(); });
}

InstanceListener::~InstanceListener() {
    if (m_stop[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_stop[1], &stop, 1);  // a full pipe still wakes the reader
    }
    // The socket is closed only after the join, so serve never polls or accepts on a closed
    // descriptor.
    if (m_thread.joinable()) m_thread.join();
    ::close(m_socket);
    if (m_stop[0] >= 0) ::close(m_stop[0]);
    if (m_stop[1] >= 0) ::close(m_stop[1]);
}

void InstanceListener::serve() {
    if (m_stop[0] < 0) return;
    for (;;) {
        pollfd watched[2] = {{m_socket, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // Waits without timeout for a connection or the stop byte. An interrupted poll restarts;
        // any other error ends the thread.
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop byte is checked before any pending connection, so destruction does not wait for
        // another peer.
        if (watched[1].revents) return;
        const int peer = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) continue;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        Posted posted{};
        pollfd readable{peer, POLLIN, 0};
        // Only this user's processes may post, and a silent peer cannot hold the listener.
        if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid() &&
            ::poll(&readable, 1, 1000) == 1 && ::recv(peer, &posted, sizeof posted, MSG_WAITALL) == sizeof posted) {
            // Goes through this process's own queue. If the window was destroyed meanwhile,
            // postMessage returns false and the message is dropped.
            postMessage(m_window, static_cast<std::uint32_t>(posted.message), static_cast<WParam>(posted.wParam),
                        static_cast<LParam>(posted.lParam));
        }
        ::close(peer);
    }
}

// Returns null when the socket cannot be made or the address is taken; the window then simply has
// no listener.
std::unique_ptr<InstanceListener> listenFor(const std::string& className, const std::string& title, Window window) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    socklen_t length = 0;
    const sockaddr_un address = instanceAddress(className, title, length);
    // Taken already: another instance runs on its own; this one stays unfindable.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Ownership of fd passes to the listener, whose destructor closes it.
    return std::make_unique<InstanceListener>(fd, window);
}

// Exit signals: the handler only writes a byte; a thread turns it into a message.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, so it only calls write, which is permitted there. It restores errno
// because the interrupted code may be about to read it.
void onExitSignal(int) {
    const int saved = errno;
    const char signalled = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[1], &signalled, 1);
    errno = saved;
}

void installHandlers() {
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls the signal interrupts elsewhere in the program resume instead
    // of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Runs on the detached thread. Each byte read becomes one kWmCommand for the routed window, or
// marks the signal pending when none is routed. End of file or a read error ends the thread.
void watchSignals() {
    for (;;) {
        char signalled;
        const ssize_t got = ::read(g_signalPipe[0], &signalled, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        Host& h = host();
        Window target;
        WParam command;
        {
            std::lock_guard lock(h.lock);
            target = h.signalWindow;
            command = h.signalCommand;
            if (!target) h.signalPending = true;
        }
        // Posted after the lock is released, because postMessage takes the same non-recursive
        // mutex.
        if (target) postMessage(target, kWmCommand, command, 0);
    }
}

}  // namespace

// The icon is ignored. A null procedure or an already registered name gives false, and the first
// registration stays.
bool registerClass(const std::string& className, WindowProc procedure, int) {
    Host& h = host();
    std::lock_guard lock(h.lock);
    if (!procedure || h.classes.count(className)) return false;
    h.classes[className] = procedure;
    return true;
}

// clientSize is ignored. The record is inserted before kWmCreate, so the procedure can already
// post to, show or query its window.
Window createWindow(const std::string& className, const std::string& title, std::uint32_t& error, Size) {
    Host& h = host();
    Window window;
    WindowProc procedure;
    {
        std::lock_guard lock(h.lock);
        const auto found = h.classes.find(className);
        if (found == h.classes.end()) {
            error = kErrorClassDoesNotExist;
            return 0;
        }
        procedure = found->second;
        window = h.nextWindow++;
        WindowRecord& record = h.windows[window];
        record.className = className;
        record.title = title;
        record.procedure = procedure;
    }
    // A result of -1 from kWmCreate refuses creation: the record is removed and the caller gets
    // kErrorInvalidWindowHandle.
    if (procedure(window, kWmCreate, 0, 0) == -1) {
        std::lock_guard lock(h.lock);
        h.windows.erase(window);
        error = kErrorInvalidWindowHandle;
        return 0;
    }
    // Made outside the lock, since the listener thread may post at once. listener is declared
    // before the guard, so if the procedure destroyed the window meanwhile, the unused listener is
    // destroyed after the lock is released.
    std::unique_ptr<InstanceListener> listener = listenFor(className, title, window);
    std::lock_guard lock(h.lock);
    const auto record = h.windows.find(window);
    if (record != h.windows.end()) record->second.listener = std::move(listener);
    error = 0;
    return window;
}

bool destroyWindow(Window window) {
    // kWmDestroy reaches the procedure before the record is removed, so the procedure can still
    // use the window.
    WindowProc procedure = procedureOf(window);
    if (!procedure) return false;
    procedure(window, kWmDestroy, 0, 0);
    // Its destructor joins a thread that may be waiting for the lock in postMessage, so it must
    // run after the locked block ends.
    std::unique_ptr<InstanceListener> listener;
    Host& h = host();
    {
        std::lock_guard lock(h.lock);
        const auto found = h.windows.find(window);
        // The procedure may have destroyed the window itself during kWmDestroy; that still counts
        // as success.
        if (found == h.windows.end()) return true;
        listener = std::move(found->second.listener);
        h.windows.erase(found);
        // Exit signals after this are held as pending until another window is routed.
        if (h.signalWindow == window) h.signalWindow = 0;
    }
    return true;  // the listener stops here, outside the lock
}

bool isWindow(Window window) { return procedureOf(window) != nullptr; }

void showWindow(Window window, bool visible) {
    Host& h = host();
    std::lock_guard lock(h.lock);
    const auto found = h.windows.find(window);
    if (found != h.windows.end()) found->second.visible = visible;
}

// Headless there is no minimised size or foreground, so restoring only marks the window visible.
void restoreWindow(Window window) { showWindow(window, true); }

bool isVisible(Window window) {
    Host& h = host();
    std::lock_guard lock(h.lock);
    const auto found = h.windows.find(window);
    return found != h.windows.end() && found->second.visible;
}

// A message to an unknown window is refused. Others are queued in order, and one waiting
// getMessage is woken.
bool postMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
    Host& h = host();
    {
        std::lock_guard lock(h.lock);
        if (!h.windows.count(window)) return false;
        h.queue.push_back(Message{window, message, wParam, lParam});
    }
    h.posted.notify_one();
    return true;
}

// Sets a flag instead of queuing, so the quit is seen only after every queued message. A second
// call before then only replaces the code.
void postQuitMessage(int exitCode) {
    Host& h = host();
    {
        std::lock_guard lock(h.lock);
        h.quit = true;
        h.quitCode = exitCode;
    }
    h.posted.notify_one();
}

bool getMessage(Message& message) {
    Host& h = host();
    std::unique_lock lock(h.lock);
    // The predicate covers spurious wake-ups, and queued messages are served before the quit flag.
    h.posted.wait(lock, [&] { return !h.queue.empty() || h.quit; });
    if (!h.queue.empty()) {
        message = h.queue.front();
        h.queue.pop_front();
        return true;
    }
    // Clearing the flag lets a later loop run until the next postQuitMessage. For example,
    // postQuitMessage(3) yields kWmQuit with wParam 3.
    h.quit = false;
    message = Message{0, kWmQuit, static_cast<WParam>(h.quitCode), 0};
    return false;
}

Result dispatchMessage(const Message& message) {
    WindowProc procedure = procedureOf(message.window);
    // A message whose window was destroyed after posting is dropped with result 0.
    return procedure ? procedure(message.window, message.message, message.wParam, message.lParam) : 0;
}

Result defWindowProc(Window, std::uint32_t, WParam, LParam) { return 0; }

// Accelerators and key translation are ignored. The loop returns the quit code that getMessage
// left in wParam.
int runMessageLoop(int) {
    Message message;
    while (getMessage(message)) dispatchMessage(message);
    return static_cast<int>(message.wParam);
}

Picture Picture::load(int) { return Picture(); }  // no bitmaps headless

void Picture::paint(Window) const {}

// Leaves the picture empty, the state load always returns here.
void Picture::reset() {
    m_bitmap.reset();
    m_size = Size{};
}

// Only the tip is stored; the callback message and icon are ignored. Adding an existing id
// replaces its tip.
bool addTrayIcon(Window window, std::uint32_t id, std::uint32_t, const std::string& tip, int) {
    Host& h = host();
    std::lock_guard lock(h.lock);
    const auto found = h.windows.find(window);
    if (found == h.windows.end()) return false;
    found->second.icons[id] = tip;
    return true;
}

bool removeTrayIcon(Window window, std::uint32_t id) {
    Host& h = host();
    std::lock_guard lock(h.lock);
    const auto found = h.windows.find(window);
    // False for an unknown window or an id that was never added.
    return found != h.windows.end() && found->second.icons.erase(id) == 1;
}

std::string trayIconTip(Window window, std::uint32_t id) {
    Host& h = host();
    std::lock_guard lock(h.lock);
    const auto found = h.windows.find(window);
    if (found == h.windows.end()) return {};
    const auto icon = found->second.icons.find(id);
    return icon == found->second.icons.end() ? std::string() : icon->second;
}

void trackPopupMenu(Window, const std::vector<MenuItem>&, WParam) {}  // nothing to choose from headless

// Acts as if OK were pressed at once: the text goes to standard error and 1 is returned.
int messageBox(Window, const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return 1;
}

// onCommand is never called. The title and then each text are printed on their own lines, and
// defaultButton ends the dialog.
int dialogBox(Window, int, const std::string& title, const std::vector<std::string>& texts, int defaultButton,
              const DialogCommand&) {
    std::fprintf(stderr, "%s\n", title.c_str());
    for (const std::string& text : texts) std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return defaultButton;
}

// Headless there is no desktop to ask: callers find a handler themselves.
std::string findExecutable(const std::string&) { return {}; }

bool shellOpen(const std::string&, const std::string&) { return false; }

// Connects to the address that another process's listener bound for the same class and title. It
// fails when nothing is bound there.
bool postToOtherInstance(const std::string& className, const std::string& title, std::uint32_t message, WParam wParam,
                         LParam lParam) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    socklen_t length = 0;
    const sockaddr_un address = instanceAddress(className, title, length);
    bool posted = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        const Posted payload{message, wParam, static_cast<std::int64_t>(lParam)};
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE here. true means only that every
        // byte was sent; the receiver still checks the sender's user.
        posted = ::send(fd, &payload, sizeof payload, MSG_NOSIGNAL) == sizeof payload;
    }
    ::close(fd);
    return posted;
}

void routeExitSignals(Window window, WParam command) {
    Host& h = host();
    static std::once_flag started;
    // The pipe and thread come before the handlers, so a handler always has a pipe to write to. If
    // the pipe cannot be made, nothing is installed and the signals keep their previous handling.
    std::call_once(started, [] {
        if (pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
        std::thread(watchSignals).detach();  // lives as long as the process
        installHandlers();
    });
    bool pending;
    {
        std::lock_guard lock(h.lock);
        h.signalWindow = window;
        h.signalCommand = command;
        // A signal held while no window was routed is delivered now, once. Routing window 0 lets
        // signals pend again.
        pending = window && h.signalPending;
        if (pending) h.signalPending = false;
    }
    if (pending) postMessage(window, kWmCommand, command, 0);
}

void reclaimExitSignals() {
    // Acts only once routeExitSignals has made the pipe. Reinstalling replaces whatever handlers
    // other code set since.
    if (g_signalPipe[1] >= 0) installHandlers();
}

}  // namespace platform::window_host
