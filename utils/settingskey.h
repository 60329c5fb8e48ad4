// Read access to the product's one registry key and its on/off switches.
#pragma once

#include "platform/registry.h"

// Exactly 1 switches the sound effects and the title and credits audio clip off.
inline constexpr char kSoundEffectsDisable[] = "SoundEffectsDisable";

// HKEY_LOCAL_MACHINE\SOFTWARE\Velvra Technologies\030625\STY040419
class SettingsKey {
public:
    SettingsKey() = default;
    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    // Opens the key for reading; the handle stays null when that fails.
    void open();
    // The value when it is a 32-bit REG_DWORD; anything else reads as not set.
    bool readDword(const char* name, DWORD& value) const;
    // True when the key is open and the value is exactly 1.
    bool isFlagSet(const char* name) const;
    void close();

private:
    HKEY key_ = nullptr;
};
