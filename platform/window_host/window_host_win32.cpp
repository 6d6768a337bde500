#include "platform/window_host/window_host.h"

#include "platform/window_host/immortal.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/text/utf16.h"

namespace platform::window_host {

namespace {

// Exactly these: no sizing frame, no maximise box.
constexpr DWORD kMainWindowStyle = WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kTrayIconSize = 16;

HWND toHandle(Window window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
// Window handles carry 32 significant bits on every Windows.
Window fromHandle(HWND window) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(window)); }

HINSTANCE program() { return ::GetModuleHandleW(nullptr); }

// Texts are UTF-8 (or the Java VM's modified UTF-8). Settings that are no
// UTF-8 at all come from an ini file written in the system's code page, the
// way such files used to be written; they are read in that code page rather
// than refused.
std::wstring wide(const std::string& text) {
    try {
        return text::toWide(text);
    } catch (const std::invalid_argument&) {
        if (text.empty()) return {};
        const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring converted(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
        if (length > 0)
            ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), converted.data(), length);
        return converted;
    }
}

// Windows refuses a class without a name, which a program without a product
// name would ask for: such a class gets this name instead, the same for
// registering, creating and finding.
std::wstring classNameOf(const std::string& className) {
    return className.empty() ? std::wstring(L"window_host.unnamed") : wide(className);
}

template <typename Handle, auto release>
struct Releaser {
    void operator()(Handle handle) const { release(handle); }
};
using MenuOwner = std::unique_ptr<std::remove_pointer_t<HMENU>, Releaser<HMENU, ::DestroyMenu>>;
using IconOwner = std::unique_ptr<std::remove_pointer_t<HICON>, Releaser<HICON, ::DestroyIcon>>;
using MemoryDcOwner = std::unique_ptr<std::remove_pointer_t<HDC>, Releaser<HDC, ::DeleteDC>>;

// Ends painting however the painting code leaves.
class PaintScope {
public:
    explicit PaintScope(HWND window) : m_window(window), m_dc(::BeginPaint(window, &m_paint)) {}
    ~PaintScope() { ::EndPaint(m_window, &m_paint); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return m_dc; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// Puts a GDI object into a device context for as long as it lives.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(::SelectObject(dc, object)) {}
    ~Selection() { ::SelectObject(m_dc, m_previous); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

struct Host {
    std::mutex lock;
    std::map<std::wstring, WindowProc> classes;
    std::map<std::pair<Window, std::uint32_t>, std::string> tips;
    // Exit events
    bool exitHandlerInstalled = false;
    Window exitWindow = 0;
    WParam exitCommand = 0;
    bool exitPending = false;
};

// Never destroyed (immortal.h): a console event may still arrive on its own thread while the process ends.
Host& host() {
    static Immortal<Host> instance;
    return instance.get();
}

// An exception cannot travel through the system's frames between a window
// or dialog procedure and the call that led to it (DispatchMessageW,
// DialogBoxParamW, CreateWindowExW, DestroyWindow). It is kept here and
// thrown again once that call has returned, so it reaches the caller as on
// any other platform. Per thread: each thread has its own windows.
thread_local std::exception_ptr t_pending;

void rethrowPending() {
    if (t_pending) std::rethrow_exception(std::exchange(t_pending, nullptr));
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    const auto procedure = reinterpret_cast<WindowProc>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!procedure || t_pending) return ::DefWindowProcW(window, message, wParam, lParam);
    try {
        return procedure(fromHandle(window), message, wParam, static_cast<LParam>(lParam));
    } catch (...) {
        t_pending = std::current_exception();
        return message == WM_CREATE ? -1 : 0;
    }
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return TRUE;
        case WM_COMMAND: {
            const int command = LOWORD(wParam);
            const auto* onCommand = reinterpret_cast<const DialogCommand*>(::GetWindowLongPtrW(dialog, DWLP_USER));
            bool end = command == IDOK || command == IDCANCEL;
            if (onCommand && *onCommand) {
                try {
                    end = (*onCommand)(command);
                } catch (...) {
                    t_pending = std::current_exception();
                    end = true;
                }
            }
            if (end) ::EndDialog(dialog, command);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    Host& h = host();
    Window target;
    WParam command;
    {
        std::lock_guard lock(h.lock);
        target = h.exitWindow;
        command = h.exitCommand;
        if (!target) h.exitPending = true;
    }
    if (target) postMessage(target, kWmCommand, command, 0);
    return TRUE;
}

// Where the window goes: `client` centred in the work area, grown by the frame
// of a captioned, sizable window around such a client area.
RECT mainWindowFrame(Size client) {
    RECT work{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    const int left = work.left + (work.right - work.left) / 2 - client.width / 2;
    const int top = work.top + (work.bottom - work.top) / 2 - client.height / 2;
    RECT frame{left, top, left + client.width, top + client.height};
    ::AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return frame;
}

}  // namespace

bool registerClass(const std::string& className, WindowProc procedure, int icon) {
    if (!procedure) return false;
    const std::wstring name = classNameOf(className);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = program();
    // Icons loaded from the program's resources are shared and freed with it.
    windowClass.hIcon = icon ? ::LoadIconW(program(), MAKEINTRESOURCEW(icon)) : nullptr;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = name.c_str();
    Host& h = host();
    std::lock_guard lock(h.lock);
    if (h.classes.count(name) || !::RegisterClassExW(&windowClass)) return false;
    h.classes[name] = procedure;
    return true;
}

Window createWindow(const std::string& className, const std::string& title, std::uint32_t& error, Size clientSize) {
    const std::wstring name = classNameOf(className);
    WindowProc procedure = nullptr;
    {
        Host& h = host();
        std::lock_guard lock(h.lock);
        const auto found = h.classes.find(name);
        if (found != h.classes.end()) procedure = found->second;
    }
    if (!procedure) {
        error = ERROR_CANNOT_FIND_WND_CLASS;
        return 0;
    }
    const RECT frame = mainWindowFrame(clientSize);
    // The procedure rides along to WM_NCCREATE, before any message needs it.
    const HWND window = ::CreateWindowExW(0, name.c_str(), wide(title).c_str(), kMainWindowStyle, frame.left, frame.top,
                                          frame.right - frame.left - 1, frame.bottom - frame.top - 1, nullptr, nullptr,
                                          program(), reinterpret_cast<void*>(procedure));
    error = window ? 0 : ::GetLastError();
    if (!window && error == 0) error = ERROR_INVALID_WINDOW_HANDLE;  // WM_CREATE refused it
    rethrowPending();
    return fromHandle(window);
}

bool destroyWindow(Window window) {
    const bool destroyed = ::DestroyWindow(toHandle(window)) != FALSE;
    {
        Host& h = host();
        std::lock_guard lock(h.lock);
        if (h.exitWindow == window) h.exitWindow = 0;
        std::erase_if(h.tips, [window](const auto& entry) { return entry.first.first == window; });
    }
    rethrowPending();
    return destroyed;
}

bool isWindow(Window window) { return window && ::IsWindow(toHandle(window)); }

void showWindow(Window window, bool visible) { ::ShowWindow(toHandle(window), visible ? SW_SHOW : SW_HIDE); }

void restoreWindow(Window window) {
    ::ShowWindow(toHandle(window), SW_RESTORE);
    ::SetForegroundWindow(toHandle(window));
}

bool isVisible(Window window) { return ::IsWindowVisible(toHandle(window)) != FALSE; }

bool postMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
    return window && ::PostMessageW(toHandle(window), message, wParam, lParam) != FALSE;
}

void postQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

bool getMessage(Message& message) {
    MSG got{};
    const BOOL result = ::GetMessageW(&got, nullptr, 0, 0);
    if (result > 0) {
        message = Message{fromHandle(got.hwnd), got.message, got.wParam, static_cast<LParam>(got.lParam)};
        return true;
    }
    // -1 means a bad argument, which this call cannot pass: it ends the loop like the quit message.
    message = Message{0, kWmQuit, result == 0 ? got.wParam : 0, 0};
    return false;
}

Result dispatchMessage(const Message& message) {
    MSG native{};
    native.hwnd = toHandle(message.window);
    native.message = message.message;
    native.wParam = message.wParam;
    native.lParam = message.lParam;
    native.time = static_cast<DWORD>(::GetMessageTime());
    const LRESULT result = ::DispatchMessageW(&native);
    rethrowPending();
    return result;
}

Result defWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
    return ::DefWindowProcW(toHandle(window), message, wParam, lParam);
}

int runMessageLoop(int accelerators) {
    // A table loaded from the program's resources goes away with the program.
    const HACCEL table = accelerators ? ::LoadAcceleratorsW(program(), MAKEINTRESOURCEW(accelerators)) : nullptr;
    MSG message{};
    BOOL result;
    while ((result = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (table && message.hwnd && ::TranslateAcceleratorW(message.hwnd, table, &message)) {
            rethrowPending();
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        rethrowPending();
    }
    return result == 0 ? static_cast<int>(message.wParam) : 0;
}

Picture Picture::load(int bitmap) {
    Picture picture;
    const HANDLE loaded = ::LoadImageW(program(), MAKEINTRESOURCEW(bitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    if (!loaded) return picture;
    picture.m_bitmap = std::shared_ptr<void>(loaded, [](void* owned) { ::DeleteObject(static_cast<HGDIOBJ>(owned)); });
    BITMAP info{};
    if (::GetObjectW(loaded, sizeof info, &info) == sizeof info) picture.m_size = Size{info.bmWidth, info.bmHeight};
    return picture;
}

void Picture::paint(Window window) const {
    // Painting begins and ends even without a picture: that validates the area.
    const PaintScope painting(toHandle(window));
    if (!m_bitmap || !painting.dc()) return;
    const MemoryDcOwner source(::CreateCompatibleDC(painting.dc()));
    if (!source) return;
    const Selection selected(source.get(), static_cast<HGDIOBJ>(m_bitmap.get()));
    ::BitBlt(painting.dc(), 0, 0, m_size.width, m_size.height, source.get(), 0, 0, SRCCOPY);
}

void Picture::reset() {
    m_bitmap.reset();
    m_size = Size{};
}

bool addTrayIcon(Window window, std::uint32_t id, std::uint32_t callbackMessage, const std::string& tip, int icon) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = toHandle(window);
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callbackMessage;
    // The shell keeps its own copy of the icon: ours is released once it is added.
    const IconOwner picture(icon ? static_cast<HICON>(::LoadImageW(program(), MAKEINTRESOURCEW(icon), IMAGE_ICON,
                                                                   kTrayIconSize, kTrayIconSize, LR_DEFAULTCOLOR))
                                 : nullptr);
    data.hIcon = picture ? picture.get() : ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    const std::wstring tipText = wide(tip).substr(0, std::size(data.szTip) - 1);
    tipText.copy(data.szTip, tipText.size());
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) return false;
    Host& h = host();
    std::lock_guard lock(h.lock);
    h.tips[{window, id}] = tip;
    return true;
}

bool removeTrayIcon(Window window, std::uint32_t id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = toHandle(window);
    data.uID = id;
    const bool removed = ::Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
    Host& h = host();
    std::lock_guard lock(h.lock);
    h.tips.erase({window, id});
    return removed;
}

std::string trayIconTip(Window window, std::uint32_t id) {
    Host& h = host();
    std::lock_guard lock(h.lock);
    const auto found = h.tips.find({window, id});
    return found == h.tips.end() ? std::string() : found->second;
}

void trackPopupMenu(Window window, const std::vector<MenuItem>& items, WParam defaultItem) {
    const MenuOwner menu(::CreatePopupMenu());
    if (!menu) return;
    for (const MenuItem& item : items) ::AppendMenuW(menu.get(), MF_STRING, item.command, wide(item.text).c_str());
    ::SetMenuDefaultItem(menu.get(), static_cast<UINT>(defaultItem), FALSE);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    ::SetForegroundWindow(toHandle(window));
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::TrackPopupMenu(menu.get(), TPM_CENTERALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0,
                     toHandle(window), nullptr);
    rethrowPending();
}

int messageBox(Window owner, const std::string& text) {
    const int result = ::MessageBoxW(toHandle(owner), wide(text).c_str(), nullptr, MB_OK);
    rethrowPending();
    return result;
}

int dialogBox(Window owner, int dialog, const std::string&, const std::vector<std::string>&, int,
              const DialogCommand& onCommand) {
    const INT_PTR result = ::DialogBoxParamW(program(), MAKEINTRESOURCEW(dialog), toHandle(owner), dialogProcedure,
                                             reinterpret_cast<LPARAM>(&onCommand));
    rethrowPending();
    return static_cast<int>(result);
}

std::string findExecutable(const std::string& path) {
    wchar_t program[MAX_PATH] = {};
    // Above 32 means found; the answer is at most MAX_PATH long.
    const auto result = reinterpret_cast<INT_PTR>(::FindExecutableW(wide(path).c_str(), nullptr, program));
    return result > 32 ? text::fromWide(program) : std::string();
}

bool shellOpen(const std::string& path, const std::string& directory) {
    const std::wstring where = wide(directory);
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", wide(path).c_str(), nullptr, where.empty() ? nullptr : where.c_str(), SW_SHOWNORMAL));
    return result > 32;
}

bool postToOtherInstance(const std::string& className, const std::string& title, std::uint32_t message, WParam wParam,
                         LParam lParam) {
    const HWND other = ::FindWindowW(classNameOf(className).c_str(), wide(title).c_str());
    return other && ::PostMessageW(other, message, wParam, lParam) != FALSE;
}

void routeExitSignals(Window window, WParam command) {
    Host& h = host();
    bool pending;
    {
        std::lock_guard lock(h.lock);
        if (!h.exitHandlerInstalled) h.exitHandlerInstalled = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != FALSE;
        h.exitWindow = window;
        h.exitCommand = command;
        pending = window && h.exitPending;
        if (pending) h.exitPending = false;
    }
    if (pending) postMessage(window, kWmCommand, command, 0);
}

void reclaimExitSignals() {
    Host& h = host();
    std::lock_guard lock(h.lock);
    if (!h.exitHandlerInstalled) return;
    // The handler added last is asked first: ours goes back in front of the VM's.
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    h.exitHandlerInstalled = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != FALSE;
}

}  // namespace platform::window_host
