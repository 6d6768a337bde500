// The registry, read only, as the system's code sees it: open a key below a
// hive, read its values, list its subkeys and values.
//
// Key paths use "\\" between parts and compare without regard to ASCII case,
// as on Windows. On Linux the contents come from a registry export file named
// by the environment variable NORVO_REGISTRY, over built-in defaults for keys
// that file does not define (see defaults.h); a Key is a snapshot taken when
// it was opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

class KeyNode;

class Key {
public:
    // The key at `path` below `hive`, or nullopt when it does not exist.
    static std::optional<Key> open(Hive hive, std::string_view path);

    // A key below this one, or nullopt when it does not exist.
    std::optional<Key> openSubKey(std::string_view path) const;

    // A string value (REG_SZ, or REG_EXPAND_SZ unexpanded); nullopt when the
    // value is missing or of another type. The empty name is the key's default value.
    std::optional<std::string> queryString(std::string_view valueName) const;
    // A REG_DWORD value; nullopt when missing or of another type.
    std::optional<std::uint32_t> queryDword(std::string_view valueName) const;

    // Names as written where the key was defined, in case-insensitive order.
    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;

    explicit Key(std::shared_ptr<const KeyNode> node) : m_node(std::move(node)) {}

private:
    std::shared_ptr<const KeyNode> m_node;
};

}  // namespace platform::registry
