#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "Media"; its members mirror the record fields, in column order.
class MediaRow : public Record {
public:
    static constexpr unsigned kColumns = 6;

    // A new row: a cleared record of 6 fields, every member empty or 0.
    MediaRow();
    MediaRow(int diskId, int lastSequence, const std::string& diskPrompt, const std::string& cabinet, const std::string& volumeLabel, const std::string& source);
    // A row loaded from a fetched record, which it adopts.
    explicit MediaRow(MSIHANDLE fetched);
    ~MediaRow() override = default;

    MediaRow(const MediaRow&) = default;
    MediaRow& operator=(const MediaRow&) = default;
    MediaRow(MediaRow&&) noexcept = default;
    MediaRow& operator=(MediaRow&&) noexcept = default;

    int diskId() const { return m_diskId; }
    int lastSequence() const { return m_lastSequence; }
    const std::string& diskPrompt() const { return m_diskPrompt; }
    const std::string& cabinet() const { return m_cabinet; }
    const std::string& volumeLabel() const { return m_volumeLabel; }
    const std::string& source() const { return m_source; }

    void setDiskId(int value);
    void setLastSequence(int value);
    void setDiskPrompt(const std::string& value);
    void setCabinet(const std::string& value);
    void setVolumeLabel(const std::string& value);
    void setSource(const std::string& value);

private:
    int m_diskId{};
    int m_lastSequence{};
    std::string m_diskPrompt;
    std::string m_cabinet;
    std::string m_volumeLabel;
    std::string m_source;
};

}  // namespace msidb
