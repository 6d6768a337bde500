/*
 * Builds Media rows three ways: an empty record, a record filled from six given values, or an
 * adopted fetched record whose six fields are copied into members. The setters keep each member
 * and its field in step.
 */
#include "msidb/rows/media_row.h"

namespace msidb {

MediaRow::MediaRow() { create(kColumns); }

// Creates the record first, since every setter writes into it; the values then go in column order,
// with the disk id in field 1.
MediaRow::MediaRow(int diskId, int lastSequence, const std::string& diskPrompt, const std::string& cabinet, const std::string& volumeLabel, const std::string& source) {
    create(kColumns);
    setDiskId(diskId);
    setLastSequence(lastSequence);
    setDiskPrompt(diskPrompt);
    setCabinet(cabinet);
    setVolumeLabel(volumeLabel);
    setSource(source);
}

MediaRow::MediaRow(MSIHANDLE fetched) : Record(fetched) {
    m_diskId = getInteger(1);
    m_lastSequence = getInteger(2);
    m_diskPrompt = getString(3);
    m_cabinet = getString(4);
    m_volumeLabel = getString(5);
    m_source = getString(6);
}

void MediaRow::setDiskId(int value) {
    m_diskId = value;
    setInteger(1, value);
}

void MediaRow::setLastSequence(int value) {
    m_lastSequence = value;
    setInteger(2, value);
}

void MediaRow::setDiskPrompt(const std::string& value) {
    m_diskPrompt = value;
    setString(3, value);
}

void MediaRow::setCabinet(const std::string& value) {
    m_cabinet = value;
    setString(4, value);
}

void MediaRow::setVolumeLabel(const std::string& value) {
    m_volumeLabel = value;
    setString(5, value);
}

void MediaRow::setSource(const std::string& value) {
    m_source = value;
    setString(6, value);
}

}  // namespace msidb
