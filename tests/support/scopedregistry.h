// Test support: a private registry store per test, and a text dump of a hive.
#pragma once

#include "platform/registry.h"
#include "platform/registrystore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// Sets the product's switch of sound effects and the title and credits audio
// clip (1 switches them off) in the registry the test uses.
inline void setSoundEffectsSwitch(DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velvra Technologies\\030625\\STY040419", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS ||
        RegSetValueExA(key, "SoundEffectsDisable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set the sound effects switch");
    RegCloseKey(key);
}

// Points KX_REGISTRY at a fresh folder for the object's lifetime, then removes
// the folder and restores the variable.
class ScopedRegistryFolder {
public:
    ScopedRegistryFolder()
    {
        if (const char* previous = std::getenv("KX_REGISTRY"))
            previous_ = previous;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kx-registry-XXXXXX";
        // Without a folder of its own a test would write to the user's registry.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a registry folder from " + pattern);
        folder_ = pattern;
        setenv("KX_REGISTRY", folder_.c_str(), 1);
    }
    ~ScopedRegistryFolder()
    {
        if (previous_)
            setenv("KX_REGISTRY", previous_->c_str(), 1);
        else
            unsetenv("KX_REGISTRY");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScopedRegistryFolder(const ScopedRegistryFolder&) = delete;
    ScopedRegistryFolder& operator=(const ScopedRegistryFolder&) = delete;

    const std::string& path() const { return folder_; }

private:
    std::string folder_;
    std::optional<std::string> previous_;
};

// One line per key ("path") and per value ("path [name] type:data"), in name
// order; printable data as text, other bytes as \xNN.
inline void dumpRegistryKey(const RegistryKeyNode& key, const std::string& path, std::string& out)
{
    for (const auto& [name, value] : key.values) {
        out += path + " [" + name + "] " + std::to_string(value.type) + ":";
        for (BYTE b : value.data) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : std::string(escaped);
        }
        out += "\n";
    }
    for (const auto& [name, subkey] : key.subkeys) {
        std::string subpath = path.empty() ? name : path + "\\" + name;
        out += subpath + "\n";
        dumpRegistryKey(subkey, subpath, out);
    }
}

inline std::string dumpHive(Hive hive)
{
    std::shared_ptr<const RegistryKeyNode> root;
    std::string out;
    if (loadHive(hive, root) != ERROR_SUCCESS)
        return "<unreadable>";
    dumpRegistryKey(*root, "", out);
    return out;
}

// The string value at HKEY root\path, without its NUL; empty when unreadable.
inline std::optional<std::string> readRegistryString(HKEY root, const char* path, const char* valueName = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char buffer[4096];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    LONG status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::string(buffer, size > 0 && buffer[size - 1] == '\0' ? size - 1 : size);
}

inline bool registryKeyExists(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}
