// The merge engine on Windows: the system's Merge Module component (class MsmMerge,
// interfaces IMsmMerge and IMsmGetFiles), one COM apartment per engine. Texts go to
// the component as BSTRs made from our UTF-8 and come back as UTF-8.
#include "platform/merge/merge_module.h"
#include "platform/text/utf16.h"
#include "platform/win32/system_message.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
// The component's GUIDs are defined in this one file.
#include <initguid.h>
#include <mergemod.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace platform::merge {
namespace {

static_assert(sizeof(::HRESULT) == sizeof(HRESULT), "the platform's HRESULT is 32 bits");

// The class contexts the component may live in: in-process server or handler, or a
// local server.
constexpr DWORD kClassContexts = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// COM on this thread for as long as the owner lives.
class ComApartment {
public:
    ComApartment() : m_result(CoInitialize(nullptr)) {}
    ~ComApartment() {
        // Only a successful initialisation (S_OK or S_FALSE) is balanced.
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    ::HRESULT result() const { return m_result; }

private:
    ::HRESULT m_result;
};

// One reference to a COM interface.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* get() const { return m_pointer; }
    Interface* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    // For an out parameter: the old reference is released first.
    Interface** receive() {
        reset();
        return &m_pointer;
    }
    void** receiveVoid() { return reinterpret_cast<void**>(receive()); }
    void reset() {
        if (m_pointer) std::exchange(m_pointer, nullptr)->Release();
    }

private:
    Interface* m_pointer = nullptr;
};

// A BSTR we allocated or received.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const std::string& text) {
        const std::wstring wide = platform::text::toWide(text);
        // The component reads paths and names as C strings: a NUL would cut them short.
        if (wide.find(L'\0') != std::wstring::npos) throw std::invalid_argument("text with a NUL character");
        m_text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        if (m_text == nullptr) throw std::bad_alloc();
    }
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return m_text; }
    BSTR* receive() {
        SysFreeString(std::exchange(m_text, nullptr));
        return &m_text;
    }
    std::string utf8() const { return platform::text::fromWide({m_text, SysStringLen(m_text)}); }

private:
    BSTR m_text = nullptr;
};

// Runs a component call with converted texts: text that is not UTF-8 is an invalid
// argument, memory exhaustion is out of memory; neither leaves the engine as an exception.
template <class Call>
HRESULT guarded(Call&& call) noexcept {
    try {
        return call();
    } catch (const std::invalid_argument&) {
        return kEInvalidArg;
    } catch (const std::bad_alloc&) {
        return kEOutOfMemory;
    }
}

class ComMergeEngine final : public MergeEngine {
public:
    ComMergeEngine(std::unique_ptr<ComApartment> apartment, ComPtr<IMsmMerge> merge)
        : m_apartment(std::move(apartment)), m_merge(std::move(merge)) {}

    HRESULT openDatabase(const std::string& packagePath) override {
        return note(guarded([&] { return m_merge->OpenDatabase(Bstr(packagePath).get()); }));
    }
    HRESULT openModule(const std::string& modulePath, int language) override {
        return note(guarded([&] { return m_merge->OpenModule(Bstr(modulePath).get(), static_cast<short>(language)); }));
    }
    HRESULT merge(const std::string& feature, const std::string& redirectDir) override {
        return note(guarded([&] { return m_merge->Merge(Bstr(feature).get(), Bstr(redirectDir).get()); }));
    }
    HRESULT moduleFiles(std::vector<std::string>& fileKeys) override {
        return note(guarded([&]() -> HRESULT {
            ComPtr<IMsmGetFiles> getFiles;
            if (FAILED(m_merge->QueryInterface(IID_IMsmGetFiles, getFiles.receiveVoid())) || !getFiles)
                return kEPointer;
            ComPtr<IMsmStrings> files;
            if (const ::HRESULT hr = getFiles->get_ModuleFiles(files.receive()); FAILED(hr)) return hr;
            if (!files) return kEPointer;
            LONG count = 0;
            if (const ::HRESULT hr = files->get_Count(&count); FAILED(hr)) return hr;
            fileKeys.clear();
            // The component's collections count from 1.
            for (LONG item = 1; item <= count; ++item) {
                Bstr key;
                if (const ::HRESULT hr = files->get_Item(item, key.receive()); FAILED(hr)) return hr;
                fileKeys.push_back(key.utf8());
            }
            return kSOk;
        }));
    }
    HRESULT extractCab(const std::string& cabinetPath) override {
        return note(guarded([&] { return m_merge->ExtractCAB(Bstr(cabinetPath).get()); }));
    }
    HRESULT closeModule() override { return note(m_merge->CloseModule()); }
    HRESULT closeDatabase(bool commit) override {
        return note(m_merge->CloseDatabase(commit ? VARIANT_TRUE : VARIANT_FALSE));
    }
    std::string errorDescription() const override { return m_description; }

private:
    // Keeps what the component says about a failure for errorDescription().
    HRESULT note(HRESULT hr) {
        m_description = FAILED(hr) ? describeErrors() : std::string();
        return hr;
    }

    // The component's error list, as "table: keys" per error; empty when it has none.
    std::string describeErrors() const noexcept {
        try {
            ComPtr<IMsmErrors> errors;
            LONG count = 0;
            if (FAILED(m_merge->get_Errors(errors.receive())) || !errors || FAILED(errors->get_Count(&count)))
                return {};
            std::string description;
            for (LONG item = 1; item <= count; ++item) {
                ComPtr<IMsmError> error;
                if (FAILED(errors->get_Item(item, error.receive())) || !error) continue;
                Bstr table;
                if (FAILED(error->get_DatabaseTable(table.receive())) || table.get() == nullptr) continue;
                if (!description.empty()) description += "; ";
                description += "table " + table.utf8();
            }
            return description;
        } catch (...) {
            return {};  // a description is a courtesy; the HRESULT still reports the failure
        }
    }

    // Declared first: the interface is released before COM is left.
    std::unique_ptr<ComApartment> m_apartment;
    ComPtr<IMsmMerge> m_merge;
    std::string m_description;
};

}  // namespace

HRESULT createMergeEngine(std::unique_ptr<MergeEngine>& engine) {
    engine.reset();
    auto apartment = std::make_unique<ComApartment>();
    if (FAILED(apartment->result())) return apartment->result();
    ComPtr<IUnknown> unknown;
    if (const ::HRESULT hr =
            CoCreateInstance(CLSID_MsmMerge, nullptr, kClassContexts, IID_IUnknown, unknown.receiveVoid());
        FAILED(hr))
        return hr;
    if (const ::HRESULT hr = OleRun(unknown.get()); FAILED(hr)) return hr;
    ComPtr<IMsmMerge> merge;
    if (const ::HRESULT hr = unknown->QueryInterface(IID_IMsmMerge, merge.receiveVoid()); FAILED(hr)) return hr;
    if (!merge) return kEPointer;
    unknown.reset();
    engine = std::make_unique<ComMergeEngine>(std::move(apartment), std::move(merge));
    return kSOk;
}

std::string systemMessage(HRESULT hr) { return win32::systemMessage(static_cast<DWORD>(hr)); }

}  // namespace platform::merge
