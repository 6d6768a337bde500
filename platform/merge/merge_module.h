#pragma once
// The merge-module component as the builder drives it: open a package, open a module,
// merge it into a feature with its root folder redirected, list the module's files,
// extract its cabinet, close both. Every operation returns an HRESULT with Windows'
// numbers on every OS. On Linux the engine is our own (mergemod/); on Windows the
// system's component stands behind the same interface.
//
//   std::unique_ptr<MergeEngine> engine;
//   HRESULT hr = createMergeEngine(engine);          // fails: component not available
//   hr = engine->openDatabase("app.msi");            // opened for a transaction
//   hr = engine->openModule("shared.msm", 1033);
//   hr = engine->merge("Complete", "INSTALLDIR");
//   std::vector<std::string> files; hr = engine->moduleFiles(files);
//   hr = engine->extractCab("/tmp/mm1234");          // files named by File key, in File order
//   engine->closeModule(); engine->closeDatabase(true);  // only a commit writes the package

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::merge {

using HRESULT = std::int32_t;

inline constexpr HRESULT hresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
inline constexpr bool failed(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT kSOk = 0;
inline constexpr HRESULT kSFalse = 1;
inline constexpr HRESULT kENotImpl = hresult(0x80004001);
inline constexpr HRESULT kEPointer = hresult(0x80004003);  // the invalid-pointer error
inline constexpr HRESULT kEFail = hresult(0x80004005);
inline constexpr HRESULT kEUnexpected = hresult(0x8000FFFF);
inline constexpr HRESULT kEOutOfMemory = hresult(0x8007000E);
inline constexpr HRESULT kEInvalidArg = hresult(0x80070057);
inline constexpr HRESULT kClassNotRegistered = hresult(0x80040154);

// A Windows error number as an HRESULT (facility 7).
inline constexpr HRESULT hresultFromWin32(std::uint32_t code) {
    return code == 0 ? kSOk : hresult((code & 0xFFFFu) | 0x80070000u);
}

class MergeEngine {
public:
    virtual ~MergeEngine() = default;

    virtual HRESULT openDatabase(const std::string& packagePath) = 0;
    virtual HRESULT openModule(const std::string& modulePath, int language) = 0;
    // Merges the open module into the open package. `feature` receives the module's
    // components; `redirectDir` replaces the module's root folder TARGETDIR (empty:
    // not redirected).
    virtual HRESULT merge(const std::string& feature, const std::string& redirectDir) = 0;
    // The module's File keys in the order its cabinet must hold them.
    virtual HRESULT moduleFiles(std::vector<std::string>& fileKeys) = 0;
    // Writes the module's files as a cabinet to `cabinetPath`, each named by its File key.
    virtual HRESULT extractCab(const std::string& cabinetPath) = 0;
    virtual HRESULT closeModule() = 0;
    // Closes the package; only `commit` writes what was merged.
    virtual HRESULT closeDatabase(bool commit) = 0;

    // What the last failing operation reported beyond its HRESULT (the table, key,
    // module or rule at fault); empty when there is nothing more to say.
    virtual std::string errorDescription() const = 0;
};

// Makes the platform's engine; a failure means the component is not available.
HRESULT createMergeEngine(std::unique_ptr<MergeEngine>& engine);

// The system's text for `hr`, without a trailing line break; empty when it has none.
std::string systemMessage(HRESULT hr);

}  // namespace platform::merge
