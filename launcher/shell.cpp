/*
 * Runs the launcher. runShell finds the program and changes to its directory, and opens a log only
 * when /llog is on the command line. It loads the built-in and additional configuration, then
 * either asks a running instance to restart its browser or checks that the JVM library loads,
 * creates the window and runs its message loop. windowProc reaches the process-wide Shell through
 * g_shell. On creation it posts NG_START, which builds the shared WorkerState and starts
 * MainThread; later NG_STARTED, NG_ERROR, NG_DESTROY and NG_RESTART messages hide the splash,
 * report a start error, close the window or restart the browser.
 */
#include "launcher/shell.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_logger.h"
#include "common/log_file_name.h"
#include "jvmhost/launcher_vm_options.h"
#include "launcher/browser.h"
#include "launcher/ini_config.h"
#include "launcher/java_server_vm.h"
#include "launcher/main_thread.h"
#include "launcher/messages.h"
#include "launcher/native_path.h"
#include "launcher/open_document.h"
#include "launcher/program_location.h"
#include "launcher/server_url.h"
#include "launcher/worker_state.h"
#include "platform/dynlib/dynamic_library.h"
#include "platform/process/process.h"
#include "platform/resources/resources.h"
#include "platform/window_host/program_entry.h"
#include "platform/window_host/window_host.h"

namespace launcher {

namespace {

namespace wh = platform::window_host;

// Section holding the shell's own keys: product, title, showSplashWindow, startNewBrowserIfExist
// and needIEver.
constexpr const char* kShellSection = "lumvane";

// The shell's process-wide state; the window procedure reaches it here.
struct Shell {
    logging::FileLogger log;
    ProgramLocation location;
    IniConfig config;
    // Created in runShell before the window exists and never reset afterwards, so the reference
    // MainThread receives at NG_START stays valid.
    std::unique_ptr<ServerUrl> url;
    std::string product;
    std::string title;
    // Both flags keep their defaults only until runShell reads them from the configuration.
    bool showSplash = true;
    bool startNewBrowserIfExist = true;
    wh::Picture splash;
    bool jvmPresent = false;
    // Holds the JVM library loaded from the check in runShell until after the message loop; it is
    // reset there only when no VM thread was abandoned.
    std::optional<platform::DynamicLibrary> jvmLibrary;
    std::vector<std::string> serverArguments;  // the launcher's own, program name excluded
    // Shared with the worker threads and read again after the message loop for vmThreadAbandoned.
    std::shared_ptr<WorkerState> workers;
    // Created on NG_START and destroyed at WM_DESTROY, before the quit message is posted.
    std::unique_ptr<MainThread> mainThread;
};

// Set at the start of runShell, before any window exists; windowProc and the dialog callback
// dereference it without a check.
Shell* g_shell = nullptr;

// Loads the message text for `id`, puts the configured product name into it and shows it in a
// message box owned by `window`.
void showErrorMessage(wh::Window window, int id) {
    wh::messageBox(window, substituteProduct(loadMessageText(id), g_shell->product));
}

void showErrorDialog(wh::Window window) {
    // "View instructions" (also Esc and the close box) opens the help page and leaves the dialog open.
    wh::dialogBox(window, kDialogError, errorDialogTitle(), errorDialogTexts(), 1, [](int command) {
        // The callback's result decides whether the dialog closes: only command 1 closes it, and
        // every other command keeps it open.
        if (command != kDialogViewInstructions) return command == 1;
        // The directory keeps its trailing separator, so the relative part is appended directly,
        // as the log path is in runShell.
        static_cast<void>(openDocument(g_shell->location.directory + "tcpip\\tcp_ip.htm"));  // failure: dialog stays
        return false;
    });
}

void showAboutBox(wh::Window window) {
    wh::dialogBox(window, kDialogAbout, "About", {"lumvane 1.0", "Launches a locally served web application."}, 1);
}

// The built-in ini text is loaded first and the additional file second, each into the same
// IniConfig.
void loadConfiguration(Shell& shell, const std::string& programPath) {
    if (auto builtin = platform::resources::readOwnResource("JAVA", 105)) {
        // The resource text is cut at its first NUL byte, so padding after it never reaches the
        // parser; text without a NUL is used whole.
        const std::size_t zero = builtin->find('\0');
        if (zero != std::string::npos) builtin->resize(zero);
        shell.config.loadText(*builtin);
    }
    const std::string extra = additionalIniPath(programPath, shell.location.directory);
    shell.log.logf("path to additional ini-file:%s", extra.c_str());
    std::error_code ignored;  // a path that cannot be examined counts as absent
    if (std::filesystem::exists(nativePath(extra), ignored)) shell.config.loadFile(extra);
}

// Handles the main window's messages. The NG_ messages carry start-up, worker and tray events;
// anything unhandled goes to the default procedure.
wh::Result windowProc(wh::Window window, std::uint32_t message, wh::WParam wParam, wh::LParam lParam) {
    Shell& shell = *g_shell;
    logging::Logger& log = shell.log;
    switch (message) {
        case wh::kWmCreate:
            log.log("WM_CREATE");
            // The tray icon reports its mouse events as NG_TRAY with kTrayIconId in wParam, which
            // the NG_TRAY case checks.
            wh::addTrayIcon(window, kTrayIconId, NG_TRAY, trayTip(shell.product), kIconProgram);
            log.log("show icon in the tray");
            if (shell.showSplash) wh::showWindow(window, true);
            // Posting defers the start until the message loop dispatches it, after window creation
            // has finished.
            if (shell.jvmPresent) {
                wh::postMessage(window, NG_START, 0, 0);
            } else {
                // Without the JVM no start is posted: the window stays, and the tray menu's Exit
                // ends the program.
                showErrorMessage(window, kMessageNoJava);
            }
            return 0;
        case wh::kWmPaint:
            shell.splash.paint(window);
            return 0;
        case wh::kWmSize:
            // Minimizing hides the window completely; a double click on the tray icon restores it.
            if (wParam == wh::kSizeMinimized) {
                wh::showWindow(window, false);
                log.log("WM_SIZE:SIZE_MINIMIZED - hide window");
            }
            return 0;
        case wh::kWmCommand:
            // The low word is the command; the high word tells whether a menu (0) or a key (1) sent it.
            if ((wParam & 0xFFFF) == kCommandAbout) {
                showAboutBox(window);
                return 0;
            }
            if ((wParam & 0xFFFF) == kCommandExit) {
                wh::destroyWindow(window);
                return 0;
            }
            return wh::defWindowProc(window, message, wParam, lParam);
        case NG_START:
            log.log("start create main thread");
            // Shared ownership lets a VM thread that outlives MainThread keep the state alive
            // until the process ends.
            shell.workers =
                std::make_shared<WorkerState>(log, shell.config, shell.location.directory, window, makeJavaServerVm);
            // MainThread receives the server arguments, a new browser object and the URL whose
            // port the server thread fills in.
            shell.mainThread = std::make_unique<MainThread>(shell.workers, shell.serverArguments,
                                                            std::make_unique<IEBrowser>(), *shell.url);
            log.log("main thread created and are starting");
            shell.mainThread->start();
            log.log("main thread started");
            return 0;
        case NG_STARTED:
            log.log("NG_STARTED:Mainthread started - hide window");
            wh::showWindow(window, false);
            return 0;
        case NG_ERROR:
            // wParam carries the start error; each known code picks its message or dialog and any
            // other code shows the bad-program message. Every case then destroys the window, which
            // ends the program.
            switch (static_cast<int>(wParam)) {
                case kStartErrorNoJvm:
                    showErrorMessage(window, kMessageNoJava);
                    break;
                case kStartErrorNoPort:
                    showErrorDialog(window);
                    break;
                case kStartErrorStopped:
                    showErrorMessage(window, kMessageNoBrowser);
                    break;
                default:
                    showErrorMessage(window, kMessageBadProgram);
                    break;
            }
            log.log("NG_ERROR:Error message");
            log.log("NG_DESTROY");
            wh::destroyWindow(window);
            return 0;
        case NG_DESTROY:
            log.log("NG_DESTROY");
            wh::destroyWindow(window);
            return 0;
        // A second instance posts this instead of starting; before NG_START has run there is no
        // MainThread and the request is dropped.
        case NG_RESTART:
            log.log("request for restart...");
            if (shell.mainThread) {
                log.log("mainthread restarting...");
                shell.mainThread->restartBrowser();
            }
            return 0;
        case NG_TRAY:
            // Only events of this icon are handled; lParam holds the mouse message that occurred
            // on it.
            if (wParam == kTrayIconId) {
                if (static_cast<std::uint32_t>(lParam) == wh::kWmLButtonDblClk) {
                    wh::restoreWindow(window);
                } else if (static_cast<std::uint32_t>(lParam) == wh::kWmRButtonDown) {
                    wh::trackPopupMenu(window, {{kCommandAbout, "&About"}, {kCommandExit, "&Exit"}}, kCommandExit);
                    // Lets the menu close properly once the user has chosen.
                    wh::postMessage(window, wh::kWmNull, 0, 0);
                }
            }
            return 0;
        // MainThread is destroyed here, while the window still exists and before the quit message
        // ends the loop.
        case wh::kWmDestroy:
            log.log("WM_DESTROY");
            shell.splash.reset();
            wh::removeTrayIcon(window, kTrayIconId);
            log.log("delete icon from tray");
            if (shell.mainThread) {
                log.log("deleting mainThread...");
                shell.mainThread.reset();
                log.log("deleted mainThread");
            }
            log.log("sendind PostQuitMessage(0)...");
            wh::postQuitMessage(0);
            return 0;
        default:
            return wh::defWindowProc(window, message, wParam, lParam);
    }
}

// Joins all arguments, the program name included, with single spaces and searches the result, so a
// match may lie inside a longer argument; e.g. "/llogx" also counts.
bool commandLineHas(int argc, char** argv, const char* text) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += argv[i];
    }
    return line.find(text) != std::string::npos;
}

}  // namespace

int runShell(int argc, char** argv) {
    // Exit signals are the Exit command from the start; until the window
    // exists they wait for it.
    wh::routeExitSignals(0, kCommandExit);

    // The shell lives until the process ends: a VM thread left running may still use it.
    static Shell shell;
    // Must happen before the window class is registered, as windowProc reads the shell through it.
    g_shell = &shell;
    const std::string programPath = platform::resources::ownProgramPath();
    // When the platform cannot name the program file, argv[0] is used instead.
    shell.location = locateProgram(programPath.empty() && argc > 0 ? std::string(argv[0]) : programPath);
    std::error_code cdError;
    // Relative paths then resolve in the program directory; a failure is reported on stderr and
    // start-up carries on.
    if (!shell.location.directory.empty()) std::filesystem::current_path(nativePath(shell.location.directory), cdError);
    if (cdError)
        std::fprintf(stderr, "cannot change to %s: %s\n", shell.location.directory.c_str(), cdError.message().c_str());
    for (int i = 1; i < argc; ++i) shell.serverArguments.push_back(argv[i]);

    // The log file sits in the program directory, named after the program's file name.
    if (commandLineHas(argc, argv, "/llog")) {
        shell.log.open((shell.location.directory + logging::logFileNameForProgram(shell.location.fileName)).c_str());
    }
    logging::Logger& log = shell.log;
    log.logf("Module Path:%s", shell.location.directory.c_str());
    log.logf("Module Name:%s", shell.location.fileName.c_str());

    // Has to come before the values below are read.
    loadConfiguration(shell, programPath);

    // The product names the window class, and together with the title identifies a running
    // instance.
    shell.product = shell.config.getValue(kShellSection, "product");
    log.logf("Product:%s", shell.product.c_str());
    shell.title = shell.config.getValueOr(kShellSection, "title", shell.product);
    log.logf("Title:%s", shell.title.c_str());
    // A missing key counts as "1", so the splash is shown unless the configuration turns it off.
    shell.showSplash = isFlagSet(shell.config.getValueOr(kShellSection, "showSplashWindow", "1"));
    log.logf("showSplashWindow:%s", shell.showSplash ? "1" : "0");
    shell.startNewBrowserIfExist = isFlagSet(shell.config.getValueOr(kShellSection, "startNewBrowserIfExist", "1"));

    // When another instance accepts the restart request, this process ends with 0 before creating
    // anything.
    if (shell.startNewBrowserIfExist && wh::postToOtherInstance(shell.product, shell.title, NG_RESTART, 0, 0)) {
        log.log("once more copy has been started application found");
        return 0;
    }

    // atoi yields 0 for a value that is not a number; the figure is only logged.
    const int needIeVersion = std::atoi(shell.config.getValueOr(kShellSection, "needIEver", "5").c_str());
    log.logf("Need IE version:%d", needIeVersion);

    // The port is added later through setPort, and startURL gives the path part.
    shell.url = std::make_unique<ServerUrl>("http://127.0.0.1", shell.config.getValue("webserver", "startURL"));
    shell.splash = wh::Picture::load(kBitmapSplash);

    log.log("check Sun JVM");
    const std::string jrePath = shell.config.getValue("webserver", "jre_path");
    log.logf("jre path=%s", jrePath.c_str());
    // The library is loaded here only to prove it can be opened; the handle is kept until after
    // the message loop.
    const std::string jvmPath = jvmhost::launcherJvmLibrary(shell.config, shell.location.directory);
    if (!jvmPath.empty()) {
        shell.jvmLibrary = platform::DynamicLibrary::load(jvmPath);
        if (shell.jvmLibrary) {
            log.log("Sun JVM OK");
            shell.jvmPresent = true;
        } else {
            log.log("cannot open Sun JVM DLL");
        }
    } else {
        log.log("Sun JVM failed");
    }

    // A class that cannot be registered shows as the creation error logged below.
    static_cast<void>(wh::registerClass(shell.product, windowProc, kIconProgram));
    std::uint32_t error = 0;
    // The window takes the splash picture's size; on failure `error` receives the platform's code,
    // which is logged.
    const wh::Window window = wh::createWindow(shell.product, shell.title, error, shell.splash.size());
    if (!window) {
        log.logf("can't create main window, error:%d", static_cast<int>(error));
        return 0;
    }
    // Now that the window exists, exit signals arrive as the Exit command, which destroys it.
    wh::routeExitSignals(window, kCommandExit);

    log.log("start message loop");
    const int exitCode = wh::runMessageLoop(kAcceleratorsMain);
    log.log("end message loop");
    if (shell.workers && shell.workers->vmThreadAbandoned) {
        // The VM thread may still run inside the VM library and use the log:
        // nothing is unloaded or destroyed under it.
        log.log("VM thread still running - process ends now");
        platform::process::exitNow(exitCode);
    }
    // The library is unloaded before returning; the static Shell itself is destroyed only at
    // process exit.
    shell.jvmLibrary.reset();
    return exitCode;
}

}  // namespace launcher

int platform::window_host::programEntry(int argc, char** argv) { return launcher::runShell(argc, argv); }
