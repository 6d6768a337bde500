// Looks at the windows of other programs in the same Wine session, the way a
// user would see them, and acts on them like a user:
//
//   window_probe dialog SECONDS CAPTION TEXT       waits for a dialog titled CAPTION ("*": any) showing the
//                                                  static text TEXT; prints its caption
//   window_probe press SECONDS CAPTION TEXT ID     the same, then presses its button ID
//   window_probe gone SECONDS CAPTION TEXT         waits until no such dialog is left
//   window_probe popup SECONDS                     waits for a pop-up menu; prints its screen rectangle "X Y W H"
//   window_probe window CLASS TITLE                prints the top-level window's style, visibility and size
//   window_probe post CLASS TITLE MESSAGE WPARAM   posts a message to that window
//   window_probe record FILE ARGS...               writes its working directory and ARGS to FILE, one a line
//                                                  (as the program of a document type, it shows what it was given)
//
// Texts are UTF-8. Exit code 0 when the answer is yes, 1 when not, 2 on a usage error.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace probe {

std::wstring wide(const char* text) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text, -1, converted.data(), length);
    converted.resize(converted.size() - 1);
    return converted;
}

std::string narrow(const std::wstring& text) {
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), converted.data(), length,
                              nullptr, nullptr);
    return converted;
}

std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

struct Search {
    std::wstring caption;  // empty: any
    std::wstring text;
    HWND found = nullptr;
};

BOOL CALLBACK childHasText(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (textOf(child) != search->text) return TRUE;
    search->found = child;
    return FALSE;
}

BOOL CALLBACK dialogWithText(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (!::IsWindowVisible(window) || classOf(window) != L"#32770") return TRUE;
    if (!search->caption.empty() && textOf(window) != search->caption) return TRUE;
    Search inside{search->caption, search->text};
    ::EnumChildWindows(window, childHasText, reinterpret_cast<LPARAM>(&inside));
    if (!inside.found) return TRUE;
    search->found = window;
    return FALSE;
}

HWND findDialog(const char* caption, const char* text) {
    Search search{std::string(caption) == "*" ? std::wstring() : wide(caption), wide(text)};
    ::EnumWindows(dialogWithText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every 100 ms: the other program runs at its own pace.
template <typename Done>
bool waitFor(const char* seconds, Done done) {
    const DWORD limit = static_cast<DWORD>(std::atof(seconds) * 1000);
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (done()) return true;
        if (::GetTickCount() - start > limit) return false;
        ::Sleep(100);
    }
}

int run(const std::vector<std::string>& args) {
    const std::string command = args.size() > 1 ? args[1] : "";
    if ((command == "dialog" || command == "gone") && args.size() == 5) {
        HWND dialog = nullptr;
        const bool wanted = command == "dialog";
        const bool ok = waitFor(args[2].c_str(), [&] {
            dialog = findDialog(args[3].c_str(), args[4].c_str());
            return (dialog != nullptr) == wanted;
        });
        if (ok && wanted) std::printf("dialog \"%s\"\n", narrow(textOf(dialog)).c_str());
        return ok ? 0 : 1;
    }
    if (command == "press" && args.size() == 6) {
        HWND dialog = nullptr;
        if (!waitFor(args[2].c_str(), [&] { return (dialog = findDialog(args[3].c_str(), args[4].c_str())); }))
            return 1;
        const int id = std::atoi(args[5].c_str());
        HWND button = ::GetDlgItem(dialog, id);
        if (!button) return 1;
        // What a click on the button sends its dialog.
        return ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) ? 0 : 1;
    }
    if (command == "popup" && args.size() == 3) {
        HWND menu = nullptr;
        if (!waitFor(args[2].c_str(), [&] {
                menu = ::FindWindowW(L"#32768", nullptr);
                return menu && ::IsWindowVisible(menu);
            }))
            return 1;
        RECT area{};
        ::GetWindowRect(menu, &area);
        std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left, area.bottom - area.top);
        return 0;
    }
    if (command == "window" && args.size() == 4) {
        HWND window = ::FindWindowW(wide(args[2].c_str()).c_str(), wide(args[3].c_str()).c_str());
        if (!window) return 1;
        RECT client{};
        ::GetClientRect(window, &client);
        std::printf("style=0x%08lx visible=%d client=%ldx%ld\n",
                    static_cast<unsigned long>(::GetWindowLongW(window, GWL_STYLE)), ::IsWindowVisible(window) ? 1 : 0,
                    client.right - client.left, client.bottom - client.top);
        return 0;
    }
    if (command == "post" && args.size() == 6) {
        HWND window = ::FindWindowW(wide(args[2].c_str()).c_str(), wide(args[3].c_str()).c_str());
        return window && ::PostMessageW(window, static_cast<UINT>(std::strtoul(args[4].c_str(), nullptr, 0)),
                                        static_cast<WPARAM>(std::strtoul(args[5].c_str(), nullptr, 0)), 0)
                   ? 0
                   : 1;
    }
    if (command == "record" && args.size() >= 3) {
        std::unique_ptr<FILE, int (*)(FILE*)> out(_wfopen(wide(args[2].c_str()).c_str(), L"wb"), std::fclose);
        if (!out) return 1;
        wchar_t directory[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, directory);
        std::fprintf(out.get(), "%s\n", narrow(directory).c_str());
        for (std::size_t i = 3; i < args.size(); ++i) std::fprintf(out.get(), "%s\n", args[i].c_str());
        return std::fflush(out.get()) == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "window_probe: unknown command or wrong arguments\n");
    return 2;
}

}  // namespace probe

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(probe::narrow(argv[i]));
    return probe::run(args);
}
