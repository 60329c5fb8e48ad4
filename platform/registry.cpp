/*
 * Implements the registry calls over the hive images of the store: queries read an image through
 * loadHive, and changes go through updateHive, which runs an edit on the hive as it is now and
 * stores the result only when the edit succeeds and reports a change. Each call first turns its
 * HKEY into a hive and a key path, then checks the handle's rights, then appends the parsed
 * sub-key. Open handles live in one process-wide table. The three predefined hive constants stand
 * for the root paths and are never put in that table. Deleting keys marks the handles they affect.
 */
#include "platform/registry.h"

#include "platform/registrystore.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace {

using KeyPath = std::vector<std::string>;

// What a handle names: a key by its path from the hive root. A handle whose
// key this process deleted answers ERROR_KEY_DELETED from then on, even when
// the key is made again. A key that another process removed, as a
// registration's rewrite of a class key does while another registration fills
// it, is made again by the next change through the handle, under the store's
// lock; reads answer ERROR_KEY_DELETED until then.
struct OpenKey {
    Hive hive;
    // Empty for a hive root; components keep the case they were given.
    KeyPath path;
    // The rights asked for at open; lookUp checks each call's needed rights against them.
    REGSAM access;
    bool deleted = false;
};

// Names are equal when neither orders before the other under RegistryNameLess, so 'Clsid' and
// 'CLSID' match.
bool sameName(const std::string& a, const std::string& b)
{
    RegistryNameLess less;
    return !less(a, b) && !less(b, a);
}

// `path` is `top` or lies below it.
bool isWithin(const KeyPath& path, const KeyPath& top)
{
    // The size test comes first so that std::equal never reads past `path`. For example, {CLSID,
    // X, Y} is within {clsid, x}, but {CLSID} is not within {CLSID, X}.
    return path.size() >= top.size() && std::equal(top.begin(), top.end(), path.begin(), sameName);
}

// `hive` is written only for the three constants; for any other handle it is left unchanged and
// false is returned.
bool predefinedHive(HKEY key, Hive& hive)
{
    if (key == HKEY_CLASSES_ROOT)
        hive = Hive::ClassesRoot;
    else if (key == HKEY_CURRENT_USER)
        hive = Hive::CurrentUser;
    else if (key == HKEY_LOCAL_MACHINE)
        hive = Hive::LocalMachine;
    else
        return false;
    return true;
}

// Owns every OpenKey. A handle is the address of its heap record, so it stays unique while the
// record lives. The mutex serialises calls from different threads.
class HandleTable {
public:
    HKEY add(OpenKey key)
    {
        auto owned = std::make_unique<OpenKey>(std::move(key));
        // Moving the unique_ptr into the map leaves the record where it is, so the address stays
        // valid until remove.
        HKEY handle = reinterpret_cast<HKEY>(owned.get());
        std::lock_guard<std::mutex> guard(lock_);
        keys_.emplace(handle, std::move(owned));
        return handle;
    }
    bool find(HKEY handle, OpenKey& key)
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = keys_.find(handle);
        if (it == keys_.end())
            return false;
        // The caller gets a copy taken under the lock; a later markDeleted does not change that
        // copy.
        key = *it->second;
        return true;
    }
    bool remove(HKEY handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // False for a handle that is unknown or already closed, which RegCloseKey reports as
        // ERROR_INVALID_HANDLE.
        return keys_.erase(handle) > 0;
    }
    // Marks the handles of the deleted keys: `top` with everything below it,
    // or only what is below it.
    void markDeleted(Hive hive, const KeyPath& top, bool withTop)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // With top {CLSID, X}, a handle on {CLSID, X, Y} is always marked, and one on {CLSID, X}
        // only when withTop is true. Handles in other hives are untouched.
        for (auto& [handle, key] : keys_)
            if (key->hive == hive && isWithin(key->path, top) && (withTop || key->path.size() > top.size()))
                key->deleted = true;
    }

private:
    std::mutex lock_;
    std::map<HKEY, std::unique_ptr<OpenKey>> keys_;
};

// A function-local static, made on first use and shared by every call in this module.
HandleTable& handles()
{
    static HandleTable table;
    return table;
}

// The key a handle names, provided the handle was opened with `needed` access.
LONG lookUp(HKEY handle, REGSAM needed, OpenKey& key)
{
    // A hive root needs no table entry and gets full access, so its checks always pass.
    if (predefinedHive(handle, key.hive)) {
        key.path.clear();
        key.access = KEY_ALL_ACCESS;
    } else if (!handles().find(handle, key)) {
        return ERROR_INVALID_HANDLE;
    } else if (key.deleted) {
        return ERROR_KEY_DELETED;
    }
    // Every needed bit must be present, and needed 0 always passes. For example, KEY_READ
    // (0x20019) has KEY_QUERY_VALUE but not KEY_SET_VALUE, so setting a value through it gives
    // ERROR_ACCESS_DENIED.
    return (key.access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Splits a backslash-separated sub-key path; one trailing backslash is allowed.
LONG parseSubKey(LPCSTR subKey, KeyPath& components)
{
    components.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    if (*subKey == '\\')
        return ERROR_BAD_PATHNAME;
    // "A\\B\\" gives A and B, then stops at the NUL. "A\\\\B" meets a zero-length component and
    // gives ERROR_BAD_PATHNAME.
    for (const char* start = subKey; *start;) {
        const char* end = std::strchr(start, '\\');
        size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
        if (length == 0)
            return ERROR_BAD_PATHNAME;
        if (length > REGISTRY_MAX_KEY_NAME)
            return ERROR_INVALID_PARAMETER;
        components.emplace_back(start, length);
        start += length + (end ? 1 : 0);
    }
    return ERROR_SUCCESS;
}

// The key's full path: the handle's path followed by the sub-key's components.
LONG resolve(HKEY handle, LPCSTR subKey, REGSAM needed, OpenKey& base, KeyPath& full)
{
    KeyPath relative;
    LONG status = lookUp(handle, needed, base);
    if (status == ERROR_SUCCESS)
        status = parseSubKey(subKey, relative);
    if (status != ERROR_SUCCESS)
        return status;
    // Depth is checked on the joined path, so a handle 500 keys deep plus 13 components (513)
    // fails.
    full = base.path;
    full.insert(full.end(), relative.begin(), relative.end());
    return full.size() > REGISTRY_MAX_DEPTH ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

template <class Node>
Node* findKey(Node& root, const KeyPath& path, size_t count)
{
    // Returns null at the first missing component, and the root when count is 0. As a template it
    // serves both the const loaded image and a mutable one.
    Node* key = &root;
    for (size_t i = 0; i < count && key; ++i) {
        auto it = key->subkeys.find(path[i]);
        key = it == key->subkeys.end() ? nullptr : &it->second;
    }
    return key;
}

template <class Node>
Node* findKey(Node& root, const KeyPath& path)
{
    return findKey(root, path, path.size());
}

using HiveImage = std::shared_ptr<const RegistryKeyNode>;

// Loads the handle's hive and finds the handle's key in it.
LONG loadKey(const OpenKey& handleKey, HiveImage& root, const RegistryKeyNode*& key)
{
    // `root` owns the image that `key` points into, so the caller must keep `root` while using
    // `key`.
    LONG status = loadHive(handleKey.hive, root);
    if (status != ERROR_SUCCESS)
        return status;
    key = findKey(*root, handleKey.path);
    // A key that is gone from a freshly loaded image reads as ERROR_KEY_DELETED, not
    // ERROR_FILE_NOT_FOUND.
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// The same for a handle, provided it was opened with `needed` access.
LONG loadKey(HKEY handle, REGSAM needed, HiveImage& root, const RegistryKeyNode*& key)
{
    OpenKey handleKey;
    LONG status = lookUp(handle, needed, handleKey);
    return status == ERROR_SUCCESS ? loadKey(handleKey, root, key) : status;
}

// The key at the path, made with every missing key on the way.
RegistryKeyNode& makeKey(RegistryKeyNode& root, const KeyPath& path)
{
    RegistryKeyNode* key = &root;
    for (const std::string& name : path)
        key = &key->subkeys[name];
    return *key;
}

// Edits the handle's key under the store's lock. A key that another process
// removed is made again first; it is stored only with a successful edit.
LONG editKey(const OpenKey& handleKey, const std::function<LONG(RegistryKeyNode& key, bool& changed)>& edit)
{
    return updateHive(handleKey.hive, [&](RegistryKeyNode& root, bool& changed) {
        return edit(makeKey(root, handleKey.path), changed);
    });
}

std::string valueNameOf(LPCSTR valueName)
{
    // A null name maps to "", the default value, the same as an empty name.
    return valueName ? valueName : "";
}

// Removes the key at `full` from the hive of `base`; a key with sub-keys only
// when `withSubKeys`. What lay below a key that another process removed is
// gone with it.
LONG removeKey(const OpenKey& base, const KeyPath& full, bool withSubKeys)
{
    // A hive root itself can never be removed.
    if (full.empty())
        return ERROR_ACCESS_DENIED;
    LONG status = updateHive(base.hive, [&](RegistryKeyNode& root, bool& changed) {
        // A missing ancestor gives ERROR_FILE_NOT_FOUND; nothing is made on the way.
        RegistryKeyNode* parent = findKey(root, full, full.size() - 1);
        if (!parent)
            return ERROR_FILE_NOT_FOUND;
        auto it = parent->subkeys.find(full.back());
        if (it == parent->subkeys.end())
            return ERROR_FILE_NOT_FOUND;
        if (!withSubKeys && !it->second.subkeys.empty())
            return ERROR_ACCESS_DENIED;
        parent->subkeys.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
    if (status == ERROR_SUCCESS)
        handles().markDeleted(base.hive, full, true);
    return status;
}

} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base;
    KeyPath full;
    // Needed rights 0: opening checks no rights of the base handle, and the new handle gets
    // `access` as asked.
    LONG status = resolve(key, subKey, 0, base, full);
    HiveImage root;
    const RegistryKeyNode* baseKey = nullptr;
    if (status == ERROR_SUCCESS)
        status = loadKey(base, root, baseKey);
    if (status != ERROR_SUCCESS)
        return status;
    // The loaded image must hold the target key, not only the base key.
    if (!findKey(*root, full))
        return ERROR_FILE_NOT_FOUND;
    *result = handles().add(OpenKey{base.hive, std::move(full), access});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, const void*, PHKEY result,
                     DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base;
    KeyPath full;
    LONG status = resolve(key, subKey, 0, base, full);
    if (status != ERROR_SUCCESS)
        return status;
    bool created = false;
    status = editKey(base, [&](RegistryKeyNode& baseKey, bool& changed) {
        RegistryKeyNode* node = &baseKey;
        // The walk starts at the base key's depth. KEY_CREATE_SUB_KEY is needed only for a missing
        // component, so opening an existing path works without it. On an error nothing is stored,
        // including keys made earlier in this walk.
        for (size_t i = base.path.size(); i < full.size(); ++i) {
            auto it = node->subkeys.find(full[i]);
            if (it == node->subkeys.end()) {
                if (!(base.access & KEY_CREATE_SUB_KEY))
                    return ERROR_ACCESS_DENIED;
                it = node->subkeys.emplace(full[i], RegistryKeyNode()).first;
                created = changed = true;
            }
            node = &it->second;
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = handles().add(OpenKey{base.hive, std::move(full), access});
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    HiveImage root;
    const RegistryKeyNode* node = nullptr;
    LONG status = loadKey(key, KEY_QUERY_VALUE, root, node);
    if (status != ERROR_SUCCESS)
        return status;
    auto it = node->values.find(valueNameOf(valueName));
    if (it == node->values.end())
        return ERROR_FILE_NOT_FOUND;
    const RegistryValue& value = it->second;
    const DWORD length = static_cast<DWORD>(value.data.size());
    if (type)
        *type = value.type;
    // Without `size`, only the type is reported.
    if (!size)
        return ERROR_SUCCESS;
    // For a 6-byte value and *size 4 with a buffer, nothing is copied, *size becomes 6 and the
    // result is ERROR_MORE_DATA. With a null buffer the result is success and *size is 6.
    const bool fits = *size >= length;
    if (data && fits && length > 0)
        std::memcpy(data, value.data.data(), length);
    *size = length;
    return data && !fits ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    // A null `data` with size 0 stores an empty value.
    if (!data && size > 0)
        return ERROR_INVALID_PARAMETER;
    std::string name = valueNameOf(valueName);
    if (name.size() > REGISTRY_MAX_VALUE_NAME)
        return ERROR_INVALID_PARAMETER;
    OpenKey handleKey;
    LONG status = lookUp(key, KEY_SET_VALUE, handleKey);
    if (status != ERROR_SUCCESS)
        return status;
    return editKey(handleKey, [&](RegistryKeyNode& node, bool& changed) {
        // Creates the value or overwrites it; the type is stored as given.
        RegistryValue& value = node.values[name];
        value.type = type;
        value.data.assign(data, data + size);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    OpenKey handleKey;
    LONG status = lookUp(key, KEY_SET_VALUE, handleKey);
    if (status != ERROR_SUCCESS)
        return status;
    return editKey(handleKey, [&](RegistryKeyNode& node, bool& changed) {
        // A missing name reports no change, so nothing is written and the result is
        // ERROR_FILE_NOT_FOUND.
        changed = node.values.erase(valueNameOf(valueName)) > 0;
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    // An empty sub-key resolves to the handle's own key, which removeKey deletes if it has no
    // sub-keys; on a hive root it gives ERROR_ACCESS_DENIED.
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    OpenKey base;
    KeyPath full;
    LONG status = resolve(key, subKey, 0, base, full);
    return status == ERROR_SUCCESS ? removeKey(base, full, false) : status;
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey)
{
    OpenKey base;
    KeyPath full;
    LONG status = resolve(key, subKey, 0, base, full);
    if (status != ERROR_SUCCESS)
        return status;
    // A real sub-key is removed whole. Otherwise the handle's key is emptied in place and only the
    // handles below it are marked, so this handle stays usable.
    if (full.size() > base.path.size())
        return removeKey(base, full, true);
    status = editKey(base, [](RegistryKeyNode& node, bool& changed) {
        // An already empty key reports no change, so no write is made.
        changed = !node.values.empty() || !node.subkeys.empty();
        node = RegistryKeyNode();
        return ERROR_SUCCESS;
    });
    if (status == ERROR_SUCCESS)
        handles().markDeleted(base.hive, base.path, false);
    return status;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved, LPSTR keyClass,
                   DWORD* classLength, void*)
{
    if (!name || !nameLength || reserved)
        return ERROR_INVALID_PARAMETER;
    HiveImage root;
    const RegistryKeyNode* node = nullptr;
    LONG status = loadKey(key, KEY_ENUMERATE_SUB_KEYS, root, node);
    if (status != ERROR_SUCCESS)
        return status;
    // Indexes follow the map's case-insensitive order, and std::next walks to the entry one step
    // at a time.
    if (index >= node->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const std::string& found = std::next(node->subkeys.begin(), index)->first;
    // The buffer must hold the name and its NUL: "CLSID" needs 6, and 5 gives ERROR_MORE_DATA with
    // *nameLength unchanged.
    if (*nameLength <= found.size())
        return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), found.size() + 1);
    *nameLength = static_cast<DWORD>(found.size());
    if (keyClass && classLength && *classLength > 0)
        *keyClass = '\0';
    if (classLength)
        *classLength = 0;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    Hive hive;
    // Closing a hive root is a no-op that succeeds.
    if (predefinedHive(key, hive))
        return ERROR_SUCCESS;
    return handles().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
