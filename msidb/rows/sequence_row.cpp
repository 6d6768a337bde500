/*
 * Builds InstallExecuteSequence rows as an empty record filled through three setters; no
 * constructor here reads a fetched record.
 */
#include "msidb/rows/sequence_row.h"

namespace msidb {

SequenceRow::SequenceRow() { create(kColumns); }

void SequenceRow::setAction(const std::string& value) {
    m_action = value;
    setString(1, value);
}

void SequenceRow::setCondition(const std::string& value) {
    m_condition = value;
    setString(2, value);
}

void SequenceRow::setSequence(int value) {
    m_sequence = value;
    setInteger(3, value);
}

}  // namespace msidb
