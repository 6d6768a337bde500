// The registry on Linux: the built-in defaults with the export file named by
// NORVO_REGISTRY applied over them, read afresh at every Key::open.
#include "platform/registry/defaults.h"
#include "platform/registry/export_file.h"
#include "platform/registry/key_tree.h"
#include "platform/registry/registry.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform::registry {
namespace {

constexpr const char* kRegistryVariable = "NORVO_REGISTRY";

// A problem with the file is told on standard error: the lookups that follow
// see the defaults (and whatever the file gave) and cannot say why.
void complain(const std::string& file, const std::string& problem) {
    std::fprintf(stderr, "%s: %s: %s\n", kRegistryVariable, file.c_str(), problem.c_str());
}

std::shared_ptr<KeyTree> loadRegistry() {
    auto tree = std::make_shared<KeyTree>();
    for (const auto provider : defaultsProviders()) provider(*tree);
    const char* file = std::getenv(kRegistryVariable);
    if (file == nullptr || *file == '\0') return tree;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        complain(file, "cannot be read");
        return tree;
    }
    const std::string contents((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    for (const auto& problem : applyExportText(contents, *tree)) complain(file, problem);
    return tree;
}

}  // namespace

std::optional<Key> Key::open(Hive hive, std::string_view path) {
    const auto tree = loadRegistry();
    const KeyNode* node = tree->find(hive, path);
    if (!node) return std::nullopt;
    // The key shares the ownership of the whole snapshot.
    return Key(std::shared_ptr<const KeyNode>(tree, node));
}

std::optional<Key> Key::openSubKey(std::string_view path) const {
    const KeyNode* node = m_node.get();
    for (const auto part : splitPath(path)) {
        node = node->child(part);
        if (!node) return std::nullopt;
    }
    return Key(std::shared_ptr<const KeyNode>(m_node, node));
}

std::optional<std::string> Key::queryString(std::string_view valueName) const {
    const Value* value = m_node->value(valueName);
    if (!value) return std::nullopt;
    const auto type = static_cast<ValueType>(value->type);
    if (type != ValueType::String && type != ValueType::ExpandString) return std::nullopt;
    return value->text;
}

std::optional<std::uint32_t> Key::queryDword(std::string_view valueName) const {
    const Value* value = m_node->value(valueName);
    if (!value || static_cast<ValueType>(value->type) != ValueType::Dword) return std::nullopt;
    return value->number;
}

std::vector<std::string> Key::subKeyNames() const { return m_node->childNames(); }

std::vector<std::string> Key::valueNames() const { return m_node->valueNames(); }

}  // namespace platform::registry
