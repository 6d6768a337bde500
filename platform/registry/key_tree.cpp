/*
 * Keeps a registry as a tree of KeyNode objects, one root per hive, whose child and value maps are
 * keyed by the ASCII-lower-cased name while each node and value keeps the spelling it was given.
 * KeyTree splits "\\"-separated paths with splitPath and walks them from a hive's root: create
 * adds missing keys, find stops at the first missing one, and remove walks to the parent and
 * erases the last part with its whole subtree.
 */
#include "platform/registry/key_tree.h"

#include <algorithm>

namespace platform::registry {

// Only A–Z change; every other byte, including each byte of a multi-byte UTF-8 character, stays as
// it is, so "É" and "é" remain distinct names.
std::string foldCase(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return folded;
}

const KeyNode* KeyNode::child(std::string_view name) const {
    const auto it = m_children.find(foldCase(name));
    return it == m_children.end() ? nullptr : it->second.get();
}

KeyNode* KeyNode::child(std::string_view name) {
    const auto it = m_children.find(foldCase(name));
    return it == m_children.end() ? nullptr : it->second.get();
}

// The first spelling is kept: after childOrNew("Software"), childOrNew("SOFTWARE") returns that
// same node, still named "Software".
KeyNode& KeyNode::childOrNew(std::string_view name) {
    auto& slot = m_children[foldCase(name)];
    if (!slot) slot = std::make_unique<KeyNode>(std::string(name));
    return *slot;
}

void KeyNode::removeChild(std::string_view name) { m_children.erase(foldCase(name)); }

const Value* KeyNode::value(std::string_view name) const {
    const auto it = m_values.find(foldCase(name));
    return it == m_values.end() ? nullptr : &it->second;
}

// Unlike keys, a value's stored spelling follows the latest write, since insert_or_assign replaces
// the whole Value, type included.
void KeyNode::setValue(Value value) {
    std::string folded = foldCase(value.name);
    m_values.insert_or_assign(std::move(folded), std::move(value));
}

void KeyNode::removeValue(std::string_view name) { m_values.erase(foldCase(name)); }

// The map is ordered by folded name, so names come out in case-insensitive order but in their
// stored spelling.
std::vector<std::string> KeyNode::childNames() const {
    std::vector<std::string> names;
    for (const auto& [folded, node] : m_children) names.push_back(node->name());
    return names;
}

std::vector<std::string> KeyNode::valueNames() const {
    std::vector<std::string> names;
    for (const auto& [folded, value] : m_values) names.push_back(value.name);
    return names;
}

// The parts view the caller's text and stay valid only while it does; "\\A\\\\B\\" gives {"A",
// "B"}, and a path of separators only gives none.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        if (!part.empty()) parts.push_back(part);
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// Each of the five Hive enumerators indexes one root here, and every root has the empty name.
KeyTree::KeyTree() {
    for (auto& root : m_roots) root = std::make_shared<KeyNode>(std::string());
}

KeyNode& KeyTree::create(Hive hive, std::string_view path) {
    KeyNode* node = &root(hive);
    for (const auto part : splitPath(path)) node = &node->childOrNew(part);
    return *node;
}

// An empty path returns the hive's root; the first missing part ends the walk with nullptr.
const KeyNode* KeyTree::find(Hive hive, std::string_view path) const {
    const KeyNode* node = &root(hive);
    for (const auto part : splitPath(path)) {
        node = node->child(part);
        if (!node) return nullptr;
    }
    return node;
}

void KeyTree::remove(Hive hive, std::string_view path) {
    auto parts = splitPath(path);
    if (parts.empty()) return;  // a hive itself cannot be deleted
    const std::string_view last = parts.back();
    parts.pop_back();
    // A missing ancestor, like a missing last part, leaves the tree unchanged.
    KeyNode* node = &root(hive);
    for (const auto part : parts) {
        node = node->child(part);
        if (!node) return;
    }
    node->removeChild(last);
}

void KeyTree::setString(Hive hive, std::string_view path, std::string_view valueName, std::string_view text) {
    Value value;
    value.name = std::string(valueName);
    value.type = static_cast<std::uint32_t>(ValueType::String);
    value.text = std::string(text);
    create(hive, path).setValue(std::move(value));
}

std::optional<Hive> hiveFromName(std::string_view name) {
    static constexpr struct {
        const char* longName;
        const char* shortName;
        Hive hive;
    } kHives[] = {
        {"hkey_classes_root", "hkcr", Hive::ClassesRoot},     {"hkey_current_user", "hkcu", Hive::CurrentUser},
        {"hkey_local_machine", "hklm", Hive::LocalMachine},   {"hkey_users", "hku", Hive::Users},
        {"hkey_current_config", "hkcc", Hive::CurrentConfig},
    };
    // Folding first lets "HKLM", "hklm" and "Hkey_Local_Machine" all match the lower-case table.
    const std::string folded = foldCase(name);
    for (const auto& entry : kHives) {
        if (folded == entry.longName || folded == entry.shortName) return entry.hive;
    }
    return std::nullopt;
}

}  // namespace platform::registry
