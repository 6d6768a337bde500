#pragma once
// The calls a cabinet writer makes back to its owner. The defaults never stop the
// writer, keep the parameters for a next cabinet unchanged, and open source files
// through the writer's file interface with their stamp from the file system.

#include "cab/cabinet_parameters.h"
#include "platform/fileio/file_io.h"
#include "platform/fileio/file_stamp.h"

#include <cstdint>
#include <string>

namespace cab {

enum class StatusKind : int {
    BlockStaged = 0,     // first: compressed size, second: uncompressed size
    CopyingFolder = 1,   // first: bytes copied so far, second: total
    CabinetWritten = 2,  // first: estimated size, second: actual size
};

class CabinetHooks {
public:
    virtual ~CabinetHooks() = default;

    // The current cabinet is full: update `next` (a copy of the current parameters)
    // for the following cabinet. The next cabinet must be another file; its reserves
    // and set id stay those of the set. False stops the writer (code 7).
    virtual bool nextCabinet(CabinetParameters& next, std::uint32_t estimatedSize);

    // Progress. A negative result stops the writer (code 7). For CabinetWritten the
    // result is taken off maxCabinetSize for the cabinets that follow.
    virtual std::int32_t status(StatusKind kind, std::uint32_t first, std::uint32_t second);

    // A file entry has landed in the cabinet described by `parameters`; `continued`
    // when it continues a file from the previous cabinet. Negative stops (code 7).
    virtual int filePlaced(const CabinetParameters& parameters, const std::string& nameInCabinet, std::uint32_t size,
                           bool continued);

    // Fills the stamp of the source file and returns a handle open for reading, or -1
    // with `err` set.
    virtual platform::fileio::Handle openInfo(const std::string& path, platform::fileio::FileIo& io,
                                              platform::fileio::FileStamp& stamp, int& err);
};

}  // namespace cab
