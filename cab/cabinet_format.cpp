/*
 * Serializes and parses the cabinet structures byte by byte in little-endian order, whatever the
 * host's byte order or struct padding. FieldWriter and FieldReader move a cursor through the
 * caller's buffer, so each function lists its fields once, in layout order. The buffer must have
 * room for every field written.
 */
#include "cab/cabinet_format.h"

#include <cstring>

namespace cab::format {

namespace {

// Writes little-endian fields one after the other, in the order the format lays them out.
class FieldWriter {
public:
    explicit FieldWriter(std::uint8_t* out) : m_at(out), m_start(out) {}
    FieldWriter& u8(std::uint8_t v) {
        *m_at++ = v;
        return *this;
    }
    FieldWriter& u16(std::uint16_t v) {
        put16(m_at, v);
        m_at += 2;
        return *this;
    }
    FieldWriter& u32(std::uint32_t v) {
        put32(m_at, v);
        m_at += 4;
        return *this;
    }
    FieldWriter& bytes(const void* data, std::uint32_t size) {
        std::memcpy(m_at, data, size);
        m_at += size;
        return *this;
    }
    // This is the byte count since construction, which writeHeader returns as the header length.
    std::uint32_t written() const { return static_cast<std::uint32_t>(m_at - m_start); }

private:
    std::uint8_t* m_at;
    std::uint8_t* m_start;
};

// Reads fields in the same order.
class FieldReader {
public:
    explicit FieldReader(const std::uint8_t* in) : m_at(in) {}
    std::uint16_t u16() {
        const std::uint16_t v = get16(m_at);
        m_at += 2;
        return v;
    }
    std::uint32_t u32() {
        const std::uint32_t v = get32(m_at);
        m_at += 4;
        return v;
    }

private:
    const std::uint8_t* m_at;
};

// Written into each reserved field of the header.
constexpr std::uint32_t Reserved = 0;

}  // namespace

std::uint32_t writeHeader(const Header& header, std::uint8_t* out) {
    FieldWriter fields(out);
    // The fixed part is 4 + 5×4 + 2×1 + 5×2 = 36 bytes.
    fields.bytes(header.signature, sizeof header.signature)
        .u32(Reserved)  // reserved1
        .u32(header.cbCabinet)
        .u32(Reserved)  // reserved2
        .u32(header.coffFiles)
        .u32(Reserved)  // reserved3
        .u8(header.versionMinor)
        .u8(header.versionMajor)
        .u16(header.cFolders)
        .u16(header.cFiles)
        .u16(header.flags)
        .u16(header.setId)
        .u16(header.iCabinet);
    // The reserve fields follow only when the flag is set, making 40 bytes; cbCFHeader is written
    // even when it is zero.
    if (header.flags & flag::ReservePresent) fields.u16(header.cbCFHeader).u8(header.cbCFFolder).u8(header.cbCFData);
    return fields.written();
}

void writeFolderEntry(const FolderEntry& entry, std::uint8_t* out) {
    FieldWriter(out).u32(entry.coffCabStart).u16(entry.cCFData).u16(entry.typeCompress);
}

FolderEntry readFolderEntry(const std::uint8_t* in) {
    FieldReader fields(in);
    // A braced list evaluates its elements in order, so the fields are read in layout order.
    return FolderEntry{fields.u32(), fields.u16(), fields.u16()};
}

void writeDataHeader(const DataHeader& header, std::uint8_t* out) {
    FieldWriter(out).u32(header.csum).u16(header.cbData).u16(header.cbUncomp);
}

void writeFileFields(const FileFields& fields, std::uint8_t* out) {
    FieldWriter(out)
        .u32(fields.cbFile)
        .u32(fields.uoffFolderStart)
        .u16(fields.iFolder)
        .u16(fields.date)
        .u16(fields.time)
        .u16(fields.attribs);
}

FileFields readFileFields(const std::uint8_t* in) {
    FieldReader fields(in);
    // The braced list is evaluated in order here too; the six fields fill FileEntrySize, 16 bytes.
    return FileFields{fields.u32(), fields.u32(), fields.u16(), fields.u16(), fields.u16(), fields.u16()};
}

std::uint32_t blockChecksum(const std::uint8_t* header, std::uint32_t dataReserve, const std::uint8_t* payload,
                            std::uint32_t payloadSize) {
    // The payload is summed first, and its result seeds the sum over the header from cbData on
    // plus the reserve. With no reserve, the second pass covers only 4 bytes. The two spans are
    // summed separately, so each folds its own trailing bytes.
    const std::uint32_t payloadSum = checksum(payload, payloadSize, 0);
    return checksum(header + CsumSize, DataHeaderSize - CsumSize + dataReserve, payloadSum);
}

}  // namespace cab::format
