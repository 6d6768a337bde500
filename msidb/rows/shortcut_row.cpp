/*
 * Builds Shortcut rows as an empty record, from the five leading text columns, or from a fetched
 * record whose twelve fields are all copied into members. Each setter stores its value in the
 * member and in the record field numbered by the column's position.
 */
#include "msidb/rows/shortcut_row.h"

namespace msidb {

ShortcutRow::ShortcutRow() { create(kColumns); }

// Only the first five columns are set; arguments, description, hotkey, icon, icon index, show
// command and working folder stay empty or 0 until their setters run.
ShortcutRow::ShortcutRow(const std::string& shortcut, const std::string& directory, const std::string& name, const std::string& component, const std::string& target) {
    create(kColumns);
    setShortcut(shortcut);
    setDirectory(directory);
    setName(name);
    setComponent(component);
    setTarget(target);
}

// Hotkey, icon index and show command, fields 8, 10 and 11, are integer columns; the rest are read
// as text.
ShortcutRow::ShortcutRow(MSIHANDLE fetched) : Record(fetched) {
    m_shortcut = getString(1);
    m_directory = getString(2);
    m_name = getString(3);
    m_component = getString(4);
    m_target = getString(5);
    m_arguments = getString(6);
    m_description = getString(7);
    m_hotkey = getInteger(8);
    m_icon = getString(9);
    m_iconIndex = getInteger(10);
    m_showCmd = getInteger(11);
    m_wkDir = getString(12);
}

void ShortcutRow::setShortcut(const std::string& value) {
    m_shortcut = value;
    setString(1, value);
}

void ShortcutRow::setDirectory(const std::string& value) {
    m_directory = value;
    setString(2, value);
}

void ShortcutRow::setName(const std::string& value) {
    m_name = value;
    setString(3, value);
}

void ShortcutRow::setComponent(const std::string& value) {
    m_component = value;
    setString(4, value);
}

void ShortcutRow::setTarget(const std::string& value) {
    m_target = value;
    setString(5, value);
}

void ShortcutRow::setArguments(const std::string& value) {
    m_arguments = value;
    setString(6, value);
}

void ShortcutRow::setDescription(const std::string& value) {
    m_description = value;
    setString(7, value);
}

void ShortcutRow::setHotkey(int value) {
    m_hotkey = value;
    setInteger(8, value);
}

void ShortcutRow::setIcon(const std::string& value) {
    m_icon = value;
    setString(9, value);
}

void ShortcutRow::setIconIndex(int value) {
    m_iconIndex = value;
    setInteger(10, value);
}

void ShortcutRow::setShowCmd(int value) {
    m_showCmd = value;
    setInteger(11, value);
}

void ShortcutRow::setWkDir(const std::string& value) {
    m_wkDir = value;
    setString(12, value);
}

}  // namespace msidb
