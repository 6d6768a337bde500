#pragma once
// The window system as the launcher's shell uses it: window classes, windows
// with a procedure, a message queue that any thread may post to, the message
// loop, the notification-area icon, message boxes and dialogs, and finding
// another instance's window.
//
// On Linux the host is headless: windows are never drawn, showing and icons
// only change state, message boxes and dialogs print their texts on standard
// error and return as if OK had been pressed. A window created with a title
// can be found by another process of the same user (a local socket carries
// the posted message), and SIGINT and SIGTERM are turned into a command
// message for the main window, as if the user had chosen Exit.

#include <cstdint>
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

struct Message {
    Window window = 0;
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

bool registerClass(const std::string& className, WindowProc procedure);

// Creates a hidden top-level window and sends it kWmCreate before
// returning; 0 and `error` (a Windows error number) on failure. A window
// with a title can be found by other processes of the same user.
Window createWindow(const std::string& className, const std::string& title, std::uint32_t& error);
// Sends kWmDestroy to the window, then forgets it; false when it does not exist.
bool destroyWindow(Window window);
bool isWindow(Window window);
void showWindow(Window window, bool visible);
bool isVisible(Window window);

// Safe from any thread. False when the window does not exist.
bool postMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam);
// Ends the message loop once the queue holds nothing else.
void postQuitMessage(int exitCode);
// Waits for the next message; false for the quit message, whose code is in
// message.wParam.
bool getMessage(Message& message);
Result dispatchMessage(const Message& message);
Result defWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam);

bool addTrayIcon(Window window, std::uint32_t id, std::uint32_t callbackMessage, const std::string& tip);
bool removeTrayIcon(Window window, std::uint32_t id);
// The icon's tip as last set; empty when there is no such icon.
std::string trayIconTip(Window window, std::uint32_t id);

// Shows `text` with an OK button; returns 1 (IDOK) once dismissed.
int messageBox(Window owner, const std::string& text);
// A modal dialog with `title`, static `texts` and buttons; returns the
// identifier of the button that closed it (here always `defaultButton`).
int dialogBox(Window owner, const std::string& title, const std::vector<std::string>& texts, int defaultButton);

// Posts `message` to the top-level window with `className` and `title` of
// another process of this user; false when there is none.
bool postToOtherInstance(const std::string& className, const std::string& title, std::uint32_t message, WParam wParam,
                         LParam lParam);

// From now on SIGINT and SIGTERM post kWmCommand with `command` to `window`.
void routeExitSignals(Window window, WParam command);
// Takes SIGINT and SIGTERM back after other code (a Java VM) installed its
// own handlers for them.
void reclaimExitSignals();

}  // namespace platform::window_host
