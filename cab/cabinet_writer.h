#pragma once
// Writes cabinet files (format version 1.3) with MSZIP or uncompressed data blocks.
//
// Files are packed back to back into one uncompressed stream per folder and cut into
// data blocks of 32768 bytes; only the last block of a folder is shorter, and a block
// compresses with the previous full block as history. Everything is staged in
// temporary files and assembled into the cabinet on flush; the cabinet gets its
// "MSCF" signature last, and a cabinet that could not be finished is removed.
// When a cabinet would pass maxCabinetSize (or 65535 files), the writer asks
// nextCabinet for the next file of the set and carries the rest over. A folder
// continues into the next cabinet through a data block split between the two (the
// first part has uncompressed size 0), and the files with data on both sides are
// marked as continued; a continued folder takes no new files, so that the same
// files run across every cut of a folder. Where no file runs across the cut, the
// rest becomes a folder of its own instead. Cabinets are closed conservatively: the
// next block is weighed at its largest possible size, with room for the names of a
// next cabinet, so a cabinet may end a little below the limit.

#include "cab/block_pipeline.h"
#include "cab/cabinet_hooks.h"
#include "cab/cabinet_parameters.h"
#include "cab/io_buffer.h"
#include "cab/staging_file.h"
#include "platform/fileio/file_io.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cab {

struct WriterOptions {
    unsigned threads = 2;  // compression threads; 1 compresses on the caller's thread
    // Level 4 still beats gcab's ratio on a JDK (0.529 against 0.539) and outruns it
    // even on one thread; higher levels buy under 2% of size for 50-80% more time.
    int level = 4;  // deflate level, 1 to 9
};

class CabinetWriter final : private BlockSink {
    struct Private {};

public:
    // Opens the staging files and an empty first folder. Returns null with `error`
    // filled: code 3 out of memory, 4 temporary files, 6 (errno 22) unusable parameters.
    static std::unique_ptr<CabinetWriter> create(CabinetError& error, const CabinetParameters& parameters,
                                                 platform::fileio::FileIo& io, const WriterOptions& options = {});

    CabinetWriter(Private, const CabinetParameters& parameters, platform::fileio::FileIo& io,
                  const WriterOptions& options);
    // Closes and deletes every temporary file; cabinets already written stay.
    ~CabinetWriter() override;
    CabinetWriter(const CabinetWriter&) = delete;
    CabinetWriter& operator=(const CabinetWriter&) = delete;

    // Appends one file to the current folder, starting a new folder when the
    // compression type changes.
    //
    // A file that fails on its own account is dropped and the writer stays usable:
    // further files and the flush go on as if it had never been offered. That covers
    // a source that cannot be opened or sized (code 1 or 2), an unusable name (1), an
    // unknown compression type (5), a file too large for any folder (2), and a source
    // whose reads fail or come up short of its size (2), even after part of it was
    // taken in: the folder goes back to its state before the file's data (its staged
    // blocks, the block being filled, the file entries and counts). What the file set
    // off before its data stays done: a folder closed because its compression type
    // differed, and a cabinet finished because it was full. Only when the file made
    // the writer finish a cabinet on the way through its data (a cabinet set) is it
    // not taken back, and the writer is unusable.
    //
    // Any other failure (temporary files, the cabinet file, the compressor, a hook
    // asking to stop) leaves the writer unusable, and every later call fails with
    // that error.
    bool addFile(const std::string& sourcePath, const std::string& nameInCabinet, bool execute, int compressionType,
                 CabinetHooks& hooks);

    // Closes the current folder and writes the cabinet file. With `getNextCabinet` the
    // cabinet is linked to a next one (asked from nextCabinet) that the following
    // files go to.
    bool flushCabinet(bool getNextCabinet, CabinetHooks& hooks);

    // The last failure.
    const CabinetError& error() const { return m_error; }
    const CabinetParameters& parameters() const { return m_params; }

private:
    bool start();
    static bool validName(const std::string& name);
    bool stage(const FramedBlock& block) override;

    bool fail(ErrorCode code, int errnoValue);
    bool breakDown();
    bool abort();

    bool prepareFolder(int type, std::uint64_t size);
    void beginFile();
    void saveFileStart();
    bool dropFile();
    void openFolder(int type);
    bool stageBufferedBlock();
    bool stageAcrossCabinets();
    void blockTaken();
    bool appendBlockPart(const FramedBlock& block, std::uint32_t from, std::uint32_t size, std::uint16_t uncompressed);
    std::uint32_t splitReserve() const;
    bool checkFolderThreshold();
    bool closeFolder();
    bool splitBeforeBufferedBlock();
    bool movePart(std::uint64_t splitAt, bool spanning, std::uint64_t blockEnd);
    bool copyPartData();
    bool askNextCabinet(CabinetParameters& next);
    bool rollCabinet();
    bool writeCabinet(const CabinetParameters* next);

    std::uint64_t maxSize() const;
    std::uint64_t estimate() const;
    std::uint32_t worstBlock(std::uint32_t size) const;

    platform::fileio::FileIo& m_io;
    WriterOptions m_options;
    CabinetParameters m_params;
    CabinetError m_error;
    bool m_broken = false;
    CabinetHooks* m_hooks = nullptr;  // set for the duration of a call

    // The cabinet being assembled.
    StagingFile m_cabFolders;
    StagingFile m_cabFiles;
    StagingFile m_cabData;
    std::uint32_t m_cabFolderCount = 0;
    std::uint32_t m_cabFileCount = 0;
    std::uint16_t m_cabinetIndex = 0;
    bool m_linkedToPrev = false;
    std::string m_prevCabinetName;
    std::string m_prevDiskName;

    // The open folder's part in the current cabinet. Offsets are in the folder's own
    // uncompressed stream, which goes on across cabinets when a file spans them.
    int m_folderType = compression::NoFolder;
    StagingFile m_partData;
    StagingFile m_partFiles;
    StagingFile m_carry;  // entries carried into the next cabinet while splitting
    std::uint32_t m_partBlocks = 0;
    std::uint32_t m_partFileCount = 0;
    std::uint64_t m_folderCompressed = 0;  // staged, all parts
    bool m_closeAfterFile = false;         // the folder continues from the previous cabinet

    // Where the folder's stream stands.
    struct StreamPosition {
        std::uint64_t folderLength = 0;         // including the block being filled
        std::uint32_t folderBlocks = 0;         // handed to the compressor, all parts
        std::uint32_t fill = 0;                 // bytes in the block being filled
        bool blockWithHistory = false;          // the block being filled follows a full block
        std::uint64_t blockFirstFileStart = 0;  // start of the file holding its first byte
    };
    StreamPosition m_at;

    std::uint64_t m_partMoves = 0;  // times a part went into the cabinet staging

    // Where the open folder stood when the file being added began; set while its data
    // is read, so that a failing source can be taken out again.
    struct FileStart {
        std::uint64_t block = 0;  // the pipeline's index of the block the file begins in
        StreamPosition at;
        std::uint64_t partFilesSize = 0;
        std::uint32_t partFileCount = 0;
        std::uint64_t partMoves = 0;
        bool saved = false;  // the block's first `at.fill` bytes (and its history) copied aside
        // Once a block of the file was staged: the part's data before it.
        struct Staged {
            std::uint64_t size;
            std::uint32_t blocks;
            std::uint64_t compressed;
        };
        std::optional<Staged> staged;
    };
    std::optional<FileStart> m_fileStart;

    std::unique_ptr<BlockPipeline> m_pipeline;
    IoBuffer m_copyBuffer;
    IoBuffer m_savedBlock;    // the start of the block a file began in ...
    IoBuffer m_savedHistory;  // ... and the full block before it
};

}  // namespace cab
