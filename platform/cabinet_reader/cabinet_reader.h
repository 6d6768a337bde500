#pragma once
// Reads cabinet files (list and extract) through libmspack. Writing cabinets is cab/'s job.
//
//   platform::cabinet::CabinetReader reader("/tmp/data.cab");   // throws CabinetReadError
//   for (std::size_t i = 0; i < reader.entries().size(); ++i)
//       reader.extract(i, "/tmp/out/" + reader.entries()[i].name);
//   reader.extractAll("/tmp/out");   // names with "\\" become sub-folders
//
// Entry names are the cabinet's bytes unchanged. A cabinet may hold one name twice, so
// entries are addressed by index. extractAll refuses names that would leave the folder
// (absolute, "..", empty parts) before writing anything.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::cabinet {

class CabinetReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CabinetEntry {
    std::string name;
    std::uint32_t size = 0;
    bool utf8Name = false;  // the cabinet marks the name as UTF-8 rather than ISO-8859-1
};

class CabinetReader {
public:
    // Opens and indexes the cabinet at `path`; a missing file or a damaged header throws.
    explicit CabinetReader(const std::string& path);
    ~CabinetReader();
    CabinetReader(const CabinetReader&) = delete;
    CabinetReader& operator=(const CabinetReader&) = delete;

    const std::string& path() const;
    // Files in the order the cabinet stores them.
    const std::vector<CabinetEntry>& entries() const;

    // Writes entry `index` to `destination` (created or truncated). Throws on a bad index,
    // a damaged data block or a write failure; a partly written destination is removed.
    void extract(std::size_t index, const std::string& destination) const;

    // Writes every entry below `folder` (which must exist), mapping "\\" in names to
    // sub-folders. Returns the written paths in entry order.
    std::vector<std::string> extractAll(const std::string& folder) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace platform::cabinet
