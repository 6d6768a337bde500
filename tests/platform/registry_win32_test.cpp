// The registry on Windows: keys the test writes with the system's own calls, read
// back through our interface.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using platform::registry::Hive;
using platform::registry::Key;

// The process id in the key name keeps test processes running at the same time from sharing a key.
const std::wstring kTestKey = L"Software\\QuenloRegistryTest-" + std::to_wstring(::GetCurrentProcessId());

class RegistryWin32Test : public ::testing::Test {
protected:
    // Builds Runtime\1.8 with non-ASCII text, an unexpanded REG_EXPAND_SZ, the dword 42 and a
    // default value under the empty name. It also creates an empty Runtime\alpha as a second
    // subkey.
    void SetUp() override {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (kTestKey + L"\\Runtime\\1.8").c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        setString(key, L"RuntimeLib", REG_SZ, L"C:\\J\u00E4va\\\u0416\\jvm.dll");
        setString(key, L"JavaHome", REG_EXPAND_SZ, L"%ProgramFiles%\\Java");
        const DWORD number = 42;
        ::RegSetValueExW(key, L"MicroVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        setString(key, L"", REG_SZ, L"default value");
        ::RegCloseKey(key);
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (kTestKey + L"\\Runtime\\alpha").c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    // Deletes the whole test key with everything beneath it, so each test starts from SetUp's
    // state.
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey.c_str()); }

    // The size is in bytes and includes the terminating wide NUL: "ab" gives (2 + 1) * 2 = 6.
    static void setString(HKEY key, const wchar_t* name, DWORD type, const std::wstring& value) {
        ASSERT_EQ(::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    // Keeps only the low byte of each character, which is enough for the ASCII kTestKey.
    static std::string narrow(const std::wstring& text) {
        std::string out;
        for (wchar_t c : text) out += static_cast<char>(c);
        return out;
    }
};

TEST_F(RegistryWin32Test, ReadsValuesAsUtf8) {
    const auto root = Key::open(Hive::CurrentUser, narrow(kTestKey));
    ASSERT_TRUE(root);
    // Key names compare without regard to case, as on Windows.
    const auto runtime = root->openSubKey("RUNTIME\\1.8");
    ASSERT_TRUE(runtime);
    EXPECT_EQ(runtime->queryString("RuntimeLib"), "C:\\J\xC3\xA4va\\\xD0\x96\\jvm.dll");
    EXPECT_EQ(runtime->queryString("JavaHome"), "%ProgramFiles%\\Java") << "kept unexpanded";
    EXPECT_EQ(runtime->queryString(""), "default value");
    EXPECT_EQ(runtime->queryDword("MicroVersion"), 42u);
    EXPECT_FALSE(runtime->queryString("MicroVersion")) << "a number is no string";
    EXPECT_FALSE(runtime->queryDword("RuntimeLib")) << "a string is no number";
    EXPECT_FALSE(runtime->queryString("Missing"));
    // The values were written as RuntimeLib, JavaHome, MicroVersion and then the default, yet they
    // come back sorted with the empty name first.
    EXPECT_EQ(runtime->valueNames(), (std::vector<std::string>{"", "JavaHome", "MicroVersion", "RuntimeLib"}));
    EXPECT_EQ(root->openSubKey("Runtime")->subKeyNames(), (std::vector<std::string>{"1.8", "alpha"}));
}

TEST_F(RegistryWin32Test, MissingKeysAreNone) {
    EXPECT_FALSE(Key::open(Hive::CurrentUser, narrow(kTestKey) + "\\Nowhere"));
    // A lone \xE9 byte is not valid UTF-8, so the open must fail instead of reinterpreting the
    // name.
    EXPECT_FALSE(Key::open(Hive::CurrentUser, "Software\\caf\xE9")) << "not UTF-8: no key has such a name";
    const auto root = Key::open(Hive::CurrentUser, narrow(kTestKey));
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->openSubKey("Runtime\\9.9"));
}

}  // namespace
