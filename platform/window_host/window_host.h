#pragma once
// The window system as the launcher's shell uses it: window classes, windows
// with a procedure, a message queue that any thread may post to, the message
// loop, the notification-area icon, message boxes and dialogs, and finding
// another instance's window.
//
// On Windows these are the real window system's, with the program's own
// resources (icons, bitmaps, dialog templates, accelerators) named by their
// identifiers; every text crosses as UTF-16.
//
// On Linux the host is headless: windows are never drawn, showing and icons
// only change state, message boxes and dialogs print their texts on standard
// error and return as if OK had been pressed, and there are no resources (a
// resource identifier is ignored). A window created with a title can be found
// by another process of the same user (a local socket carries the posted
// message), and SIGINT and SIGTERM are turned into a command message for the
// main window, as if the user had chosen Exit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::window_host {

using Window = std::uint32_t;  // 0: none
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using Result = std::intptr_t;
using WindowProc = Result (*)(Window window, std::uint32_t message, WParam wParam, LParam lParam);

inline constexpr std::uint32_t kWmNull = 0x0000;
inline constexpr std::uint32_t kWmCreate = 0x0001;
inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmSize = 0x0005;
inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmUser = 0x0400;
inline constexpr std::uint32_t kWmApp = 0x8000;
inline constexpr std::uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;
inline constexpr WParam kSizeMinimized = 1;

struct Size {
    int width = 0;
    int height = 0;
};

struct Message {
    Window window = 0;
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// `icon`: the program's icon resource for the class's windows (0: the system's).
bool registerClass(const std::string& className, WindowProc procedure, int icon = 0);

// Creates a hidden top-level window (border, system menu and minimise box;
// no sizing frame) and sends it kWmCreate before returning; 0 and `error` (a
// Windows error number) on failure. Its client area is `clientSize`, centred
// in the screen's work area. A window with a title can be found by other
// processes of the same user.
Window createWindow(const std::string& className, const std::string& title, std::uint32_t& error, Size clientSize = {});
// Sends kWmDestroy to the window, then forgets it; false when it does not exist.
bool destroyWindow(Window window);
bool isWindow(Window window);
void showWindow(Window window, bool visible);
// Shows the window at its size from before it was minimised and brings it to the foreground.
void restoreWindow(Window window);
bool isVisible(Window window);

// Safe from any thread. False when the window does not exist.
bool postMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam);
// Ends the message loop once the queue holds nothing else. Called on the
// thread that runs the loop (on Windows each thread has its own queue).
void postQuitMessage(int exitCode);
// Waits for the next message; false for the quit message, whose code is in
// message.wParam.
bool getMessage(Message& message);
Result dispatchMessage(const Message& message);
Result defWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam);
// Gets and dispatches messages until the quit message and returns its code.
// Each message first goes through the program's accelerator table
// `accelerators` (0: none) for the window it is addressed to, and key
// messages are translated into character messages.
int runMessageLoop(int accelerators);

// A picture from the program's bitmap resources, painted into a window's
// client area. Copies share the one bitmap, which goes with the last of them.
class Picture {
public:
    Picture() = default;
    // Empty (size 0 x 0) when the program has no such bitmap.
    static Picture load(int bitmap);
    Size size() const { return m_size; }
    explicit operator bool() const { return static_cast<bool>(m_bitmap); }
    // For the window's kWmPaint: paints the picture at the client origin at its own size.
    void paint(Window window) const;
    void reset();

private:
    std::shared_ptr<void> m_bitmap;
    Size m_size;
};

// `icon`: the program's icon resource shown in the notification area (0: the system's).
bool addTrayIcon(Window window, std::uint32_t id, std::uint32_t callbackMessage, const std::string& tip, int icon = 0);
bool removeTrayIcon(Window window, std::uint32_t id);
// The icon's tip as last set; empty when there is no such icon.
std::string trayIconTip(Window window, std::uint32_t id);

struct MenuItem {
    WParam command;
    std::string text;  // "&" marks the item's key
};
// A pop-up menu at the cursor, centred on it, with `defaultItem` in bold; the
// chosen item's command is posted to `window` as kWmCommand. Returns once the
// menu has closed (headless: at once, with nothing chosen).
void trackPopupMenu(Window window, const std::vector<MenuItem>& items, WParam defaultItem);

// Shows `text` with an OK button under the system's default caption; returns
// 1 (IDOK) once dismissed.
int messageBox(Window owner, const std::string& text);

// Told a dialog's command (a button's identifier; Esc and the close box give
// 2): true ends the dialog with that command.
using DialogCommand = std::function<bool(int command)>;
// The modal dialog from the program's dialog template `dialog`, owned by
// `owner`; returns the command that ended it. Without `onCommand`, OK (1) and
// Cancel (2) end it. The template holds the title and texts; headless there
// is no template: `title` and `texts` go to standard error and the dialog
// ends at once with `defaultButton`.
int dialogBox(Window owner, int dialog, const std::string& title, const std::vector<std::string>& texts,
              int defaultButton, const DialogCommand& onCommand = {});

// The desktop's document handling. The program associated with the document
// at `path`; empty when there is none (headless: never any).
std::string findExecutable(const std::string& path);
// Has the desktop open the document at `path` (the "open" verb, normal window)
// with `directory` as the working directory; true when it did (headless: never).
bool shellOpen(const std::string& path, const std::string& directory);

// Posts `message` to the top-level window with `className` and `title` of
// another process of this user; false when there is none.
bool postToOtherInstance(const std::string& className, const std::string& title, std::uint32_t message, WParam wParam,
                         LParam lParam);

// From now on SIGINT and SIGTERM (on Windows: the console's Ctrl+C, Ctrl+Break
// and close events) post kWmCommand with `command` to `window`; with no window
// yet, the first one waits for it.
void routeExitSignals(Window window, WParam command);
// Takes those signals back after other code (a Java VM) installed its own
// handlers for them.
void reclaimExitSignals();

}  // namespace platform::window_host
