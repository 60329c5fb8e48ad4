// The registry's persistent store: one file per hive in the store folder,
// replaced as a whole (a new file without a name, linked in place) under a
// per-hive file lock, so readers always see a complete file, concurrent
// writers lose nothing and a writer stopped in any way leaves no file behind.
// Inside a RegistryTransaction (platform/registry.h) the hives it holds are
// read and changed in its copies. Internal to the platform layer; the file
// format is in docs/registry.md.
#pragma once

#include "platform/wintypes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

// Orders names by bytes with ASCII letters folded to upper case.
struct RegistryNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct RegistryValue {
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegistryKeyNode {
    std::map<std::string, RegistryValue, RegistryNameLess> values;
    std::map<std::string, RegistryKeyNode, RegistryNameLess> subkeys;
};

// Longest value name, and the largest hive payload the store reads or writes.
constexpr size_t REGISTRY_MAX_VALUE_NAME = 16383;
constexpr size_t REGISTRY_MAX_HIVE_BYTES = 64u << 20;

// The whole file image of a hive, and back; parsing fails on any damage.
std::vector<BYTE> serializeHive(const RegistryKeyNode& root);
bool parseHive(const std::vector<BYTE>& image, RegistryKeyNode& root);

// $KX_REGISTRY, else $XDG_DATA_HOME/velvra-registry, else
// ~/.local/share/velvra-registry; empty when there is no home folder either.
std::string registryFolder();
std::string hiveFilePath(Hive hive);

// Reads a hive; a missing file is an empty hive, a damaged one ERROR_BADDB.
// The image is kept for the process and read again only when the file has
// changed, so that a run of calls reads and parses it once.
LONG loadHive(Hive hive, std::shared_ptr<const RegistryKeyNode>& root);

// Runs `edit` on the current hive while holding the hive's lock, and stores
// the result when the edit succeeds and sets `changed`. The edit's own error,
// or the store's, is returned; on any error the file stays as it was.
using HiveEdit = std::function<LONG(RegistryKeyNode& root, bool& changed)>;
LONG updateHive(Hive hive, const HiveEdit& edit);
