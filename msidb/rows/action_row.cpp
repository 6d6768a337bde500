/*
 * Builds rows for CustomAction or JavaAction. Each setter stores its value in a member and writes
 * it into the matching record field, fields 1 to 4 in column order, so the member and the record
 * always agree.
 */
#include "msidb/rows/action_row.h"

namespace msidb {

ActionRow::ActionRow() { create(kColumns); }

ActionRow::ActionRow(const std::string& action, int type, const std::string& source, const std::string& target) {
    // The record is created first because the setters write into its fields.
    create(kColumns);
    setAction(action);
    setType(type);
    setSource(source);
    setTarget(target);
}

void ActionRow::setAction(const std::string& value) {
    m_action = value;
    setString(1, value);
}

void ActionRow::setType(int value) {
    m_type = value;
    setInteger(2, value);
}

void ActionRow::setSource(const std::string& value) {
    m_source = value;
    setString(3, value);
}

void ActionRow::setTarget(const std::string& value) {
    m_target = value;
    setString(4, value);
}

}  // namespace msidb
