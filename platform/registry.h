// The system registry: keys and typed values under three hives, persistent in
// a per-user store (see docs/registry.md). Key and value names compare without
// regard to ASCII letter case and keep the case they were created with. Text
// is stored as the caller's bytes (UTF-8 by convention).
#pragma once

#include "platform/wintypes.h"

#include <vector>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The hive roots; always open, closing them does nothing.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Errors only the registry reports.
constexpr LONG ERROR_BAD_PATHNAME = 161;
// A hive file that is truncated or corrupt; the file is left as it is.
constexpr LONG ERROR_BADDB = 1009;
// The key a handle names was deleted after the handle was opened: by this
// process, or by another one and not yet made again through the handle (see
// docs/registry.md).
constexpr LONG ERROR_KEY_DELETED = 1018;

// Longest key name (one path component) and the deepest key path.
constexpr size_t REGISTRY_MAX_KEY_NAME = 255;
constexpr size_t REGISTRY_MAX_DEPTH = 512;

// A sub-key path is names separated by backslashes; null or empty means the key
// itself. A leading or doubled backslash is ERROR_BAD_PATHNAME.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating every missing key on the path; `disposition` (may be
// null) tells which. `keyClass` and `security` are not used.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     const void* security, PHKEY result, DWORD* disposition);
// A null or empty name is the key's default value. With a null `data` the size
// is reported; a buffer too small gives ERROR_MORE_DATA with the size needed.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Stores `size` bytes as given; a string's size counts its terminating NUL.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes the sub-key with everything below it; with a null or empty sub-key,
// everything below the key and its values, but not the key.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Sub-keys in name order, without regard to case. `nameLength` holds the
// buffer's size in characters and receives the name's length without the NUL.
// The class is always empty; `lastWriteTime` is never written (pass null).
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved, LPSTR keyClass,
                   DWORD* classLength, void* lastWriteTime);
LONG RegCloseKey(HKEY key);

// Makes every registry change this process makes from now until commit, from
// any of its modules, one change of the store: commit puts the hives changed
// in place each at once, and a transaction that ends without it, or a process
// that ends in any way before it, leaves the store as it was, with no file of
// its own behind. It holds the locks of the hives until it ends, so that other
// processes' changes wait for it (their reads see the store as it was until
// the commit); changes inside it read what it changed. A hive that cannot be
// read is left out: calls on it fail as they do outside one. Calls from any
// number of threads at once neither fail nor lose a change for it. One
// transaction at a time: while one lives, another changes nothing. A process
// forked during one is not in it: its changes fail at once, as the locks it
// inherited would hold them up for good.
class RegistryTransaction {
public:
    RegistryTransaction();
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    // ERROR_SUCCESS once the transaction holds the store. Otherwise why it
    // could not begin (no staging file could be made, the environment could
    // not be set, the process was forked during another one): it holds and
    // stages nothing, and a change made then would not be part of it, so make
    // none.
    LONG status() const { return status_; }
    // ERROR_SUCCESS, or the store's error (or status()'s); the store is then
    // as it was, unless the commit failed between two hives.
    LONG commit();

private:
    struct StagedHive;
    bool lockAndRead(StagedHive& staged);
    bool stage(StagedHive& staged);
    void end();

    std::vector<StagedHive> hives_;
    LONG status_ = ERROR_SUCCESS;
};
