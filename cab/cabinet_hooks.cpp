/*
 * Default hooks that never stop the writer and that open source files read-only, sequentially and
 * in binary mode.
 */
#include "cab/cabinet_hooks.h"

namespace cab {

namespace fio = platform::fileio;

bool CabinetHooks::nextCabinet(CabinetParameters&, std::uint32_t) { return true; }

std::int32_t CabinetHooks::status(StatusKind, std::uint32_t, std::uint32_t) { return 0; }

int CabinetHooks::filePlaced(const CabinetParameters&, const std::string&, std::uint32_t, bool) { return 0; }

fio::Handle CabinetHooks::openInfo(const std::string& path, fio::FileIo& io, fio::FileStamp& stamp, int& err) {
    // The stamp is read first; if that fails, no handle is opened and err holds the stamp error.
    if (!fio::readFileStamp(path, stamp, err)) return fio::InvalidHandle;
    return io.open(path, fio::open_flag::ReadOnly | fio::open_flag::Binary | fio::open_flag::Sequential,
                   fio::permission::Read, err);
}

}  // namespace cab
