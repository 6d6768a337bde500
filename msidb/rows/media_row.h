#pragma once

#include "msidb/rows/row_class.h"

namespace msidb {

// A row of "Media"; columns in msidb/rows/row_columns.def.
class MediaRow : public Record {
    MSIDB_ROW_CLASS_BODY(MediaRow, MSIDB_MEDIA_ROW_COLUMNS)
    // Sets the leading columns through their setters.
    MediaRow(int diskId, int lastSequence, const std::string& diskPrompt, const std::string& cabinet,
             const std::string& volumeLabel, const std::string& source)
        : MediaRow() {
        setDiskId(diskId);
        setLastSequence(lastSequence);
        setDiskPrompt(diskPrompt);
        setCabinet(cabinet);
        setVolumeLabel(volumeLabel);
        setSource(source);
    }
    MSIDB_ROW_LOADER(MediaRow, MSIDB_MEDIA_ROW_COLUMNS)
};

}  // namespace msidb
