#pragma once
// The launcher's window messages, commands, start error codes and texts.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_host/window_host.h"

namespace launcher {

namespace wh = platform::window_host;

inline constexpr std::uint32_t NG_ERROR = wh::kWmUser + 1;    // 1025
inline constexpr std::uint32_t NG_DESTROY = wh::kWmUser + 2;  // 1026
inline constexpr std::uint32_t NG_START = wh::kWmUser + 3;    // 1027
inline constexpr std::uint32_t NG_STARTED = wh::kWmUser + 4;  // 1028
inline constexpr std::uint32_t NG_RESTART = wh::kWmUser + 5;  // 1029
inline constexpr std::uint32_t NG_TRAY = wh::kWmApp + 100;    // 32868

inline constexpr wh::WParam kCommandAbout = 104;
inline constexpr wh::WParam kCommandExit = 105;
inline constexpr std::uint32_t kTrayIconId = 1100;

// Start errors the worker threads report with NG_ERROR.
inline constexpr int kStartErrorNoJvm = 2;
inline constexpr int kStartErrorNoPort = 3;
inline constexpr int kStartErrorStopped = 4;
inline constexpr int kStartErrorServerClass = 5;

inline constexpr int kMessageNoBrowser = 201;
inline constexpr int kMessageNoJava = 202;
inline constexpr int kMessageBadProgram = 205;

// The string table's text `id` (at most 259 characters); empty for an unknown id.
std::string loadMessageText(int id);
// The texts the program's string table holds, as compiled in.
std::string builtinMessageText(int id);

// The notification-area icon's tip: the product's first 63 characters.
std::string trayTip(const std::string& product);

// The program's resources.
inline constexpr int kIconProgram = 107;
inline constexpr int kBitmapSplash = 133;
inline constexpr int kAcceleratorsMain = 109;
inline constexpr int kDialogAbout = 103;

// Dialog 137, the cannot-bind dialog.
inline constexpr int kDialogError = 137;
inline constexpr int kDialogViewInstructions = 2;
const char* errorDialogTitle();
std::vector<std::string> errorDialogTexts();

}  // namespace launcher
