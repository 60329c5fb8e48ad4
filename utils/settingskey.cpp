/*
 * Reads flags from one machine-wide registry key opened for reading only. open closes any earlier
 * handle first, and a failed open leaves the handle null, so every flag then reads as unset.
 */
#include "utils/settingskey.h"

namespace {

const char kSettingsPath[] = "SOFTWARE\\Velvra Technologies\\030625\\STY040419";

} // namespace

SettingsKey::~SettingsKey()
{
    close();
}

void SettingsKey::open()
{
    close();
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsPath, 0, KEY_READ, &key_) != ERROR_SUCCESS)
        key_ = nullptr;
}

bool SettingsKey::readDword(const char* name, DWORD& value) const
{
    DWORD type = REG_NONE;
    DWORD read = 0;
    DWORD size = sizeof read;
    // A value of another type or size counts as absent and leaves the caller's value unchanged.
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof read)
        return false;
    value = read;
    return true;
}

bool SettingsKey::isFlagSet(const char* name) const
{
    DWORD value = 0;
    // Only a DWORD equal to 1 sets the flag; a value of 2 reads as unset.
    return key_ && readDword(name, value) && value == 1;
}

void SettingsKey::close()
{
    if (key_)
        RegCloseKey(key_);
    key_ = nullptr;
}
