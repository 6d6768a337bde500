#pragma once

#include "msidb/record.h"

#include <string>

namespace msidb {

// A row of "Shortcut"; its members mirror the record fields, in column order.
class ShortcutRow : public Record {
public:
    static constexpr unsigned kColumns = 12;

    // A new row: a cleared record of 12 fields, every member empty or 0.
    ShortcutRow();
    ShortcutRow(const std::string& shortcut, const std::string& directory, const std::string& name, const std::string& component, const std::string& target);
    // A row loaded from a fetched record, which it adopts.
    explicit ShortcutRow(MSIHANDLE fetched);
    ~ShortcutRow() override = default;

    ShortcutRow(const ShortcutRow&) = default;
    ShortcutRow& operator=(const ShortcutRow&) = default;
    ShortcutRow(ShortcutRow&&) noexcept = default;
    ShortcutRow& operator=(ShortcutRow&&) noexcept = default;

    const std::string& shortcut() const { return m_shortcut; }
    const std::string& directory() const { return m_directory; }
    const std::string& name() const { return m_name; }
    const std::string& component() const { return m_component; }
    const std::string& target() const { return m_target; }
    const std::string& arguments() const { return m_arguments; }
    const std::string& description() const { return m_description; }
    int hotkey() const { return m_hotkey; }
    const std::string& icon() const { return m_icon; }
    int iconIndex() const { return m_iconIndex; }
    int showCmd() const { return m_showCmd; }
    const std::string& wkDir() const { return m_wkDir; }

    void setShortcut(const std::string& value);
    void setDirectory(const std::string& value);
    void setName(const std::string& value);
    void setComponent(const std::string& value);
    void setTarget(const std::string& value);
    void setArguments(const std::string& value);
    void setDescription(const std::string& value);
    void setHotkey(int value);
    void setIcon(const std::string& value);
    void setIconIndex(int value);
    void setShowCmd(int value);
    void setWkDir(const std::string& value);

private:
    std::string m_shortcut;
    std::string m_directory;
    std::string m_name;
    std::string m_component;
    std::string m_target;
    std::string m_arguments;
    std::string m_description;
    int m_hotkey{};
    std::string m_icon;
    int m_iconIndex{};
    int m_showCmd{};
    std::string m_wkDir;
};

}  // namespace msidb
