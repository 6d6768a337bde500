// The in-memory registry behind Key on Linux: a tree of keys per hive,
// filled by the built-in defaults and then by the export file.
#pragma once

#include "platform/registry/registry.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,        // REG_SZ
    ExpandString = 2,  // REG_EXPAND_SZ
    Binary = 3,        // REG_BINARY
    Dword = 4,         // REG_DWORD
    MultiString = 7,   // REG_MULTI_SZ
};

struct Value {
    std::string name;
    std::uint32_t type = 0;  // a ValueType, or any other number a file gives
    std::string text;        // the string types, decoded; MultiString parts joined by NUL
    std::uint32_t number = 0;
    std::vector<unsigned char> bytes;  // every other type: the raw data
};

// Lower-cased (ASCII) copy: the comparison key of names.
std::string foldCase(std::string_view name);

class KeyNode {
public:
    explicit KeyNode(std::string name) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }
    const KeyNode* child(std::string_view name) const;
    KeyNode* child(std::string_view name);
    KeyNode& childOrNew(std::string_view name);
    void removeChild(std::string_view name);
    const Value* value(std::string_view name) const;
    void setValue(Value value);
    void removeValue(std::string_view name);
    void clearValues() { m_values.clear(); }

    std::vector<std::string> childNames() const;
    std::vector<std::string> valueNames() const;

    // Set once a definition from the export file has replaced the defaults' values.
    bool definedByFile = false;

private:
    std::string m_name;
    std::map<std::string, std::unique_ptr<KeyNode>> m_children;  // by folded name
    std::map<std::string, Value> m_values;                       // by folded name
};

// The parts of a "\\"-separated path; empty parts (doubled or edge separators) are dropped.
std::vector<std::string_view> splitPath(std::string_view path);

class KeyTree {
public:
    KeyTree();

    KeyNode& root(Hive hive) { return *m_roots[static_cast<std::size_t>(hive)]; }
    const KeyNode& root(Hive hive) const { return *m_roots[static_cast<std::size_t>(hive)]; }

    // Creates the key and its missing ancestors.
    KeyNode& create(Hive hive, std::string_view path);
    const KeyNode* find(Hive hive, std::string_view path) const;
    // Removes the key with everything below it; nothing happens when it does not exist.
    void remove(Hive hive, std::string_view path);

    // Convenience for the defaults providers.
    void setString(Hive hive, std::string_view path, std::string_view valueName, std::string_view text);

private:
    std::array<std::shared_ptr<KeyNode>, 5> m_roots;
};

// Reads a hive name as an export file writes it (HKEY_LOCAL_MACHINE) or in its short form (HKLM).
std::optional<Hive> hiveFromName(std::string_view name);

}  // namespace platform::registry
