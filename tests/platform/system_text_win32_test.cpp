// The Java VM's options on Windows: whatever the ANSI code page, the narrow text
// names the same files as the UTF-8 text it came from.
#include "platform/text/system_text.h"
#include "platform/text/utf16.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using platform::text::fromWide;
using platform::text::toSystemNarrow;
using platform::text::toWide;

std::wstring fromAnsi(const std::string& narrow) {
    if (narrow.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(), size);
    return wide;
}

std::wstring longForm(const std::wstring& path) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    return length == 0 ? std::wstring() : std::wstring(buffer.data(), length);
}

class SystemTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
        // Cyrillic and a character beyond the basic plane: no single-byte code page holds both.
        m_folder = longForm(temp) + L"quenlo-vm-\u0416\u00E9-\xD83D\xDE00-" + std::to_wstring(::GetCurrentProcessId());
        ASSERT_TRUE(::CreateDirectoryW(m_folder.c_str(), nullptr));
        m_jar = m_folder + L"\\j\u00E4r.jar";
        const HANDLE file = ::CreateFileW(m_jar.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
    }
    void TearDown() override {
        ::DeleteFileW(m_jar.c_str());
        ::RemoveDirectoryW(m_folder.c_str());
    }

    std::wstring m_folder;
    std::wstring m_jar;
};

TEST_F(SystemTextTest, PathsInOptionsNameTheSameFiles) {
    const std::string option = "-Djava.class.path=" + fromWide(m_jar) + ";" + fromWide(m_folder);
    const std::wstring narrowed = fromAnsi(toSystemNarrow(option));
    ASSERT_EQ(narrowed.rfind(L"-Djava.class.path=", 0), 0u) << fromWide(narrowed);
    const std::wstring value = narrowed.substr(18);
    const std::size_t separator = value.find(L';');
    ASSERT_NE(separator, std::wstring::npos);
    EXPECT_EQ(longForm(value.substr(0, separator)), m_jar);
    EXPECT_EQ(longForm(value.substr(separator + 1)), m_folder);
}

TEST_F(SystemTextTest, TextTheCodePageHoldsIsOnlyConverted) {
    EXPECT_EQ(toSystemNarrow("-Xmx64m"), "-Xmx64m");
    EXPECT_EQ(fromAnsi(toSystemNarrow("-Dname=plain")), L"-Dname=plain");
    EXPECT_EQ(toSystemNarrow(""), "");
}

}  // namespace
