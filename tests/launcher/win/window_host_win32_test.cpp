// The window host and the program's resources on Windows, in a test program
// that carries the launcher's own resources. The system's calls read back
// what the host did.

#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/messages.h"
#include "platform/resources/resources.h"
#include "platform/window_host/window_host.h"

namespace {

namespace wh = platform::window_host;

// Beyond ASCII: Latin, CJK and a character outside the BMP (two UTF-16 units).
const std::string kTitle =
    "Pr\xC3\xBC"
    "fung \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80";
// The UTF-16 form of kTitle; GetWindowTextW and GetClassNameW must return exactly this, so a wrong
// UTF-8 conversion in the host fails the comparisons below. The title is 13 units long, because
// the last character takes two.
const std::wstring kWideTitle = L"Pr\u00FCfung \u6F22\u5B57 \U0001F600";

// Cleared in SetUp, so each test sees only the messages of its own windows.
std::vector<wh::Message> g_seen;  // the test's own thread only: dispatch runs there
// Reset in SetUp, so a test that stops early cannot leave the procedure throwing in the next test.
bool g_throwOnUser = false;
// Zero turns this off, because the test on the next line checks it before comparing.
std::uint32_t g_quitOn = 0;  // a message on which the procedure ends the loop

// Records only creation, destruction, commands and the user range, so the many other messages
// Windows sends leave counts such as 1 + kEach unchanged. Every message still goes to
// defWindowProc, so the window behaves normally.
wh::Result recordingProc(wh::Window window, std::uint32_t message, wh::WParam wParam, wh::LParam lParam) {
    // The quit goes to the thread's queue, so the loop ends only after this dispatch has returned.
    if (g_quitOn && message == g_quitOn) wh::postQuitMessage(0);
    if (message == wh::kWmCreate || message == wh::kWmDestroy || message == wh::kWmCommand || message >= wh::kWmUser) {
        g_seen.push_back({window, message, wParam, lParam});
    }
    // The message is recorded before the throw, so g_seen shows that it arrived.
    if (message == wh::kWmUser + 9 && g_throwOnUser) throw std::runtime_error("from the window procedure");
    return wh::defWindowProc(window, message, wParam, lParam);
}

class WindowHostWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The static runs the registration once per process, because a second registration of the
        // same name fails (see MainWindowStyleTitleAndPlace). Every later SetUp checks the first
        // result. The icon comes from the program's own resources.
        static const bool registered = wh::registerClass(kTitle, recordingProc, launcher::kIconProgram);
        ASSERT_TRUE(registered);
        g_seen.clear();
        g_throwOnUser = false;
    }
    // Fails the test (callers ASSERT on the window) rather than wait for messages that cannot come.
    void create(wh::Window& window) {
        std::uint32_t error = 0;
        // Class name and title are both kTitle. 300x180 is the client size, which matches the
        // splash bitmap checked in TheLaunchersResources.
        window = wh::createWindow(kTitle, kTitle, error, wh::Size{300, 180});
        // A fatal assertion here returns only from create, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_NE(window, 0u) << "error " << error;
    }
    // Window is an integer handle, so it goes through uintptr_t back to HWND. This lets the raw
    // Win32 calls inspect what the host built.
    static HWND native(wh::Window window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
};

TEST_F(WindowHostWin32Test, MainWindowStyleTitleAndPlace) {
    std::uint32_t error = 0;
    // An unknown class gives a null window, and error carries the system's own code.
    EXPECT_EQ(wh::createWindow("no such class", "", error), 0u);
    EXPECT_EQ(error, static_cast<std::uint32_t>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_FALSE(wh::registerClass(kTitle, recordingProc)) << "a class is registered once";

    wh::Window window = 0;
    ASSERT_NO_FATAL_FAILURE(create(window));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, wh::kWmCreate) << "sent during creation";

    // The frame has a border, a system menu and a minimize box, but no sizing frame or maximize
    // box, and it is neither a child nor a pop-up.
    const LONG style = ::GetWindowLongW(native(window), GWL_STYLE);
    EXPECT_EQ(style & (WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX), WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_VISIBLE | WS_CHILD | WS_POPUP), 0);
    EXPECT_FALSE(wh::isVisible(window)) << "created hidden";

    wchar_t title[64] = {};
    ::GetWindowTextW(native(window), title, 64);
    EXPECT_EQ(std::wstring(title), kWideTitle);
    wchar_t className[64] = {};
    ::GetClassNameW(native(window), className, 64);
    // The class was registered under kTitle, so the class name goes through the same conversion.
    EXPECT_EQ(std::wstring(className), kWideTitle);

    // The splash fits the client area, and the window sits in the middle of the work area.
    RECT client{}, frame{}, work{};
    ::GetClientRect(native(window), &client);
    ::GetWindowRect(native(window), &frame);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // One pixel below the requested 300x180 is accepted.
    EXPECT_GE(client.right, 300 - 1);
    EXPECT_GE(client.bottom, 180 - 1);
    // Centres may differ by 8 pixels across and 16 down. For example, with a work area from 0 to
    // 1920, the frame's centre must lie between 952 and 968.
    EXPECT_NEAR((frame.left + frame.right) / 2, (work.left + work.right) / 2, 8);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (work.top + work.bottom) / 2, 16);

    wh::showWindow(window, true);
    EXPECT_TRUE(wh::isVisible(window));
    wh::showWindow(window, false);
    EXPECT_FALSE(wh::isVisible(window));

    // Destroying sends kWmDestroy last. The handle then stops being a window, and posting to it
    // fails.
    EXPECT_TRUE(wh::destroyWindow(window));
    EXPECT_EQ(g_seen.back().message, wh::kWmDestroy);
    EXPECT_FALSE(wh::isWindow(window));
    EXPECT_FALSE(wh::postMessage(window, wh::kWmUser, 0, 0));
}

TEST_F(WindowHostWin32Test, TextThatIsNoUtf8IsReadInTheCodePage) {
    // "Caf\xE9" as an ini file in the system's code page would have it: shown, never refused.
    const std::string latin1 = "Caf\xE9";
    // A new class under the non-UTF-8 name must register like any other.
    ASSERT_TRUE(wh::registerClass(latin1, recordingProc));
    std::uint32_t error = 0;
    const wh::Window window = wh::createWindow(latin1, latin1, error);
    ASSERT_NE(window, 0u) << "error " << error;
    wchar_t title[16] = {};
    ::GetWindowTextW(native(window), title, 16);
    EXPECT_EQ(std::wstring(title).substr(0, 3), L"Caf");
    // Four characters come back: the byte \xE9 becomes one character in the code page. Which
    // character it is depends on that page, so only "Caf" is compared.
    EXPECT_EQ(std::wstring(title).size(), 4u);
    // The lookup by the same non-UTF-8 class and title must find this process's own window. The
    // message then waits in this thread's queue.
    EXPECT_TRUE(wh::postToOtherInstance(latin1, latin1, wh::kWmUser + 3, 0, 0));
    wh::Message message;
    ASSERT_TRUE(wh::getMessage(message));
    EXPECT_EQ(message.window, window);
    wh::destroyWindow(window);
}

TEST_F(WindowHostWin32Test, PostedMessagesArriveInOrderFromAnyThread) {
    wh::Window window = 0;
    ASSERT_NO_FATAL_FAILURE(create(window));
    constexpr int kEach = 500;
    std::thread poster([window] {
        // Negative lParam values such as -3 check that the signed value survives the queue.
        for (int i = 0; i < kEach; ++i) wh::postMessage(window, wh::kWmUser + 1, static_cast<wh::WParam>(i), -i);
    });
    // Joining first puts all 500 messages in the queue before any is read, so the loop below never
    // waits.
    poster.join();
    for (int i = 0; i < kEach; ++i) {
        wh::Message message;
        ASSERT_TRUE(wh::getMessage(message));
        ASSERT_EQ(message.window, window);
        ASSERT_EQ(message.wParam, static_cast<wh::WParam>(i));
        ASSERT_EQ(message.lParam, -i);
        // Each dispatch adds one entry to g_seen.
        wh::dispatchMessage(message);
    }
    // One kWmCreate plus the 500 dispatched messages.
    EXPECT_EQ(g_seen.size(), 1u + kEach);
    wh::postQuitMessage(7);
    // The queue is empty apart from the quit, so the loop returns the quit code 7 at once.
    EXPECT_EQ(wh::runMessageLoop(launcher::kAcceleratorsMain), 7);
    wh::destroyWindow(window);
}

TEST_F(WindowHostWin32Test, AnotherInstanceIsFoundByClassAndTitle) {
    wh::Window window = 0;
    ASSERT_NO_FATAL_FAILURE(create(window));
    EXPECT_TRUE(wh::postToOtherInstance(kTitle, kTitle, wh::kWmUser + 5, 42, 0));
    // A title differing by one character matches no window, so the lookup needs an exact match.
    EXPECT_FALSE(wh::postToOtherInstance(kTitle, kTitle + "x", wh::kWmUser + 5, 0, 0));
    wh::Message message;
    ASSERT_TRUE(wh::getMessage(message));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.message, wh::kWmUser + 5);
    EXPECT_EQ(message.wParam, 42u);
    wh::destroyWindow(window);
    // Once its window is destroyed, the instance can no longer be found.
    EXPECT_FALSE(wh::postToOtherInstance(kTitle, kTitle, wh::kWmUser + 5, 0, 0)) << "gone with its window";
}

TEST_F(WindowHostWin32Test, ExceptionOfTheProcedureReachesTheDispatcher) {
    wh::Window window = 0;
    ASSERT_NO_FATAL_FAILURE(create(window));
    g_throwOnUser = true;
    ASSERT_TRUE(wh::postMessage(window, wh::kWmUser + 9, 0, 0));
    wh::Message message;
    ASSERT_TRUE(wh::getMessage(message));
    // The exception thrown inside recordingProc passes through the system's dispatch and reaches
    // the caller of dispatchMessage.
    EXPECT_THROW(wh::dispatchMessage(message), std::runtime_error);
    g_throwOnUser = false;
    ASSERT_TRUE(wh::postMessage(window, wh::kWmUser + 2, 0, 0));
    ASSERT_TRUE(wh::getMessage(message));
    // A later dispatch of a message that does not throw must run normally after the earlier
    // exception.
    EXPECT_NO_THROW(wh::dispatchMessage(message)) << "nothing left over";
    wh::destroyWindow(window);
}

TEST_F(WindowHostWin32Test, AltQuestionMarkIsTheAboutCommand) {
    wh::Window window = 0;
    ASSERT_NO_FATAL_FAILURE(create(window));
    // SendInput feeds the foreground window, so the window must be shown, in front and focused
    // before the keys are sent.
    wh::showWindow(window, true);
    ::SetForegroundWindow(native(window));
    ::SetFocus(native(window));
    // Alt held, then "?" and "/" typed on the US layout of the test display, then Alt let go.
    std::vector<INPUT> keys;
    // Adds one keyboard event. All calls pass 0 as the character, so only the virtual key counts.
    const auto key = [&keys](WORD virtualKey, WORD character, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.wScan = character;
        input.ki.dwFlags = flags;
        keys.push_back(input);
    };
    // Two chords follow: Alt+Shift+VK_OEM_2, which is "?", and then Alt+VK_OEM_2 alone, which is
    // "/".
    key(VK_MENU, 0, 0);
    key(VK_SHIFT, 0, 0);
    key(VK_OEM_2, 0, 0);
    key(VK_OEM_2, 0, KEYEVENTF_KEYUP);
    key(VK_SHIFT, 0, KEYEVENTF_KEYUP);
    key(VK_OEM_2, 0, 0);
    key(VK_OEM_2, 0, KEYEVENTF_KEYUP);
    key(VK_MENU, 0, KEYEVENTF_KEYUP);
    // SendInput returns how many events it inserted; all 8 must go in.
    ASSERT_EQ(::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)), keys.size());
    // The loop ends once the input is handled and nothing else is waiting.
    std::thread([window] {
        ::Sleep(2000);
        // After two seconds the input has been handled. This message makes recordingProc post the
        // quit, which ends the loop.
        wh::postMessage(window, wh::kWmUser + 7, 0, 0);
    }).detach();
    // Set before the loop starts; the poster thread sleeps two seconds first, so it cannot post
    // before this.
    g_quitOn = wh::kWmUser + 7;
    // The procedure posts quit code 0, so the loop returns 0.
    EXPECT_EQ(wh::runMessageLoop(launcher::kAcceleratorsMain), 0);
    // Cleared so that no later test quits on this message.
    g_quitOn = 0;
    std::vector<wh::WParam> commands;
    for (const wh::Message& seen : g_seen) {
        if (seen.message == wh::kWmCommand) commands.push_back(seen.wParam);
    }
    // The accelerator's command: 1 in the high word, 104 in the low.
    EXPECT_EQ(commands, (std::vector<wh::WParam>{0x10000 | 104, 0x10000 | 104}));
    wh::destroyWindow(window);
}

// Presses buttons of the dialog with `caption` once it is up, as a user would.
void pressLater(const wchar_t* caption, std::vector<int> buttons, std::atomic<bool>& pressed) {
    // The thread is detached and takes pressed by reference, so the caller must keep pressed alive
    // until the thread sets it. The test waits for this before it returns.
    std::thread([caption, buttons = std::move(buttons), &pressed] {
        for (const int button : buttons) {
            HWND dialog = nullptr;
            // Looks for a standard dialog ("#32770") with this caption every 50 ms, up to 600
            // times (30 s), before each press.
            for (int i = 0; i < 600 && !(dialog = ::FindWindowW(L"#32770", caption)); ++i) ::Sleep(50);
            // If the dialog never appears, the thread gives up and pressed stays false.
            if (!dialog) return;
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            ::Sleep(200);
        }
        pressed = true;
    }).detach();
}

TEST_F(WindowHostWin32Test, DialogsFromTheProgramsTemplates) {
    wh::Window window = 0;
    ASSERT_NO_FATAL_FAILURE(create(window));
    std::atomic<bool> pressed{false};
    std::vector<int> asked;
    // "View instructions" keeps the dialog open; OK ends it.
    pressLater(L"ERROR", {2, 2, 1}, pressed);
    // The callback returns true only for command 1, so both presses of 2 keep the dialog open and
    // the third press, 1, ends it with result 1.
    const int result = wh::dialogBox(window, launcher::kDialogError, "", {}, 1, [&asked](int command) {
        asked.push_back(command);
        return command == 1;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 1}));

    std::atomic<bool> closed{false};
    pressLater(L"About", {2}, closed);  // Cancel (Esc) ends the about box
    // Without a callback, the dialog ends on the first button pressed and returns its ID, 2.
    EXPECT_EQ(wh::dialogBox(window, launcher::kDialogAbout, "", {}, 1), 2);
    // Waits up to 5 s (100 x 50 ms) for both pressing threads to finish before the window goes.
    for (int i = 0; i < 100 && !(pressed && closed); ++i) ::Sleep(50);
    wh::destroyWindow(window);
}

TEST(ResourcesWin32Test, TheLaunchersResources) {
    // Binary mode keeps the bytes as they are, so they can be compared exactly with the resource.
    std::ifstream builtin(LAUNCHER_SOURCE_DIR "/builtin.ini", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(builtin), std::istreambuf_iterator<char>()};
    // The size check fails when the file is missing or unreadable, since the text would then be
    // empty.
    ASSERT_EQ(text.size(), 1268u);
    // The resource of type JAVA with ID 105 holds builtin.ini byte for byte.
    EXPECT_EQ(platform::resources::readOwnResource("JAVA", 105), text);
    EXPECT_EQ(platform::resources::readOwnResource("JAVA", 106), std::nullopt);
    const std::string self = platform::resources::ownProgramPath();
    EXPECT_EQ(self.substr(self.size() - 4), ".exe");
    // Reading the executable from disk as data must give the same bytes as reading the loaded
    // program.
    EXPECT_EQ(platform::resources::readResource(self, "JAVA", 105), text) << "read from the file as data";
    // A file that does not exist gives nullopt rather than an error.
    EXPECT_EQ(platform::resources::readResource(self + ".missing", "JAVA", 105), std::nullopt);

    // The string table holds what Linux compiles in.
    for (const int id : {launcher::kMessageNoBrowser, launcher::kMessageNoJava, launcher::kMessageBadProgram}) {
        // Each string in the Windows string table must equal the text the Linux build compiles in.
        EXPECT_EQ(platform::resources::loadOwnString(id), launcher::builtinMessageText(id)) << id;
    }
    EXPECT_EQ(platform::resources::loadOwnString(999), std::nullopt);

    const wh::Picture splash = wh::Picture::load(launcher::kBitmapSplash);
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash.size().width, 300);
    EXPECT_EQ(splash.size().height, 180);
    // An ID with no bitmap gives an empty Picture, which tests false.
    EXPECT_FALSE(wh::Picture::load(999));
}

}  // namespace
