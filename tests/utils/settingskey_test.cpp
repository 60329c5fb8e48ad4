/*
 * Checks how SettingsKey reads one fixed registry key: which stored types and sizes count as a set
 * flag, and what a missing value or a closed key gives. The fixture writes raw bytes of a chosen
 * type through the registry API, then opens a fresh SettingsKey to read them.
 */
#include "tests/support/scopedregistry.h"
#include "utils/settingskey.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SettingsKeyTest : public ::testing::Test {
protected:
    // Each call rewrites the same value, so every case replaces the previous one.
    static void store(DWORD type, const std::vector<BYTE>& data)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velvra Technologies\\030625\\STY040419",
                                                 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "SoundEffectsDisable", 0, type, data.data(),
                                                static_cast<DWORD>(data.size())));
        RegCloseKey(key);
    }
    static bool flagSet()
    {
        SettingsKey settings;
        settings.open();
        return settings.isFlagSet("SoundEffectsDisable");
    }

    ScopedRegistryFolder folder_;
};

TEST_F(SettingsKeyTest, OnlyADwordOfExactlyOneIsSet)
{
    // Only four bytes of type REG_DWORD that read as 1 count; bytes 1,0,0,1 form a larger number,
    // and the right bytes in another type or in two or eight bytes do not count.
    struct Case {
        DWORD type;
        std::vector<BYTE> data;
        bool set;
    } cases[] = {
        {REG_DWORD, {1, 0, 0, 0}, true},
        {REG_DWORD, {0, 0, 0, 0}, false},
        {REG_DWORD, {2, 0, 0, 0}, false},
        {REG_DWORD, {1, 0, 0, 1}, false},
        {REG_SZ, {'1', 0, 0, 0}, false},
        {REG_SZ, {'1', 0}, false},
        {REG_BINARY, {1, 0, 0, 0}, false},
        {REG_BINARY, {1, 0}, false},
        {REG_DWORD, {1, 0}, false},
        {REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        store(c.type, c.data);
        EXPECT_EQ(c.set, flagSet()) << "type " << c.type << ", " << c.data.size() << " bytes";
    }
}

TEST_F(SettingsKeyTest, MissingKeyOrValueIsNotSet)
{
    EXPECT_FALSE(flagSet());
    store(REG_DWORD, {1, 0, 0, 0});
    SettingsKey settings;
    settings.open();
    EXPECT_FALSE(settings.isFlagSet("OtherSwitch"));
    DWORD value = 7;
    // readDword leaves its output untouched when the value is missing, which is why 7 survives.
    EXPECT_FALSE(settings.readDword("OtherSwitch", value));
    EXPECT_EQ(7u, value);
    EXPECT_TRUE(settings.readDword("SoundEffectsDisable", value));
    EXPECT_EQ(1u, value);
    settings.close();
    EXPECT_FALSE(settings.isFlagSet("SoundEffectsDisable"));
}

} // namespace
