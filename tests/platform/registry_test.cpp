/*
 * Drives the Reg* calls over hives kept as files in a ScopedRegistryFolder, one file per root such
 * as HKEY_LOCAL_MACHINE.hive, made only once that root is written. Keys and values are found
 * without letter case, keep the spelling they were first given, enumerate in name order, and their
 * handles allow only the access they were opened with. A hive replaced by another process is read
 * again, a damaged, oversized or non-regular hive file makes every call fail with ERROR_BADDB and
 * stays unchanged, and a change the store cannot write returns an error and leaves the stored
 * value. registryFolder is checked against the environment variables it reads.
 */
#include "platform/registry.h"
#include "platform/registrystore.h"
#include "tests/support/scopedregistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT so it can return the key; on failure the key is null and
    // later calls on it fail too.
    HKEY create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr));
        return key;
    }
    HKEY open(HKEY root, const char* path, REGSAM access = KEY_READ)
    {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, path, 0, access, &key));
        return key;
    }
    static LONG setString(HKEY key, const char* name, const std::string& text)
    {
        // The size counts the terminating NUL, so "Fade" is stored as 5 bytes.
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    static LONG setDword(HKEY key, const char* name, DWORD value)
    {
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

    ScopedRegistryFolder folder_;
};

// A missing file reads as an empty vector.
std::vector<BYTE> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first and checks nothing; the tests read the file back when its content matters.
void writeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(RegistryTest, ValuesOfEveryTypeAreKeptInTheHiveFile)
{
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velvra Technologies\\Test");
    const BYTE binary[] = {0x00, 0xFF, 0x10};
    ASSERT_EQ(ERROR_SUCCESS, setString(key, "Name", "Fade"));
    ASSERT_EQ(ERROR_SUCCESS, setDword(key, "Count", 0x01020304));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Blob", 0, REG_BINARY, binary, sizeof binary));
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));

    key = open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velvra Technologies\\Test");
    BYTE data[16] = {};
    DWORD type = 0;
    DWORD size = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Name", nullptr, &type, data, &size));
    EXPECT_EQ(REG_SZ, type);
    // Four characters and the NUL.
    EXPECT_EQ(5u, size);
    EXPECT_STREQ("Fade", reinterpret_cast<char*>(data));
    size = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Count", nullptr, &type, data, &size));
    EXPECT_EQ(REG_DWORD, type);
    DWORD count = 0;
    // Copied out of the byte buffer rather than read through a cast pointer, so alignment does not
    // matter.
    std::memcpy(&count, data, sizeof count);
    EXPECT_EQ(0x01020304u, count);
    size = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Blob", nullptr, &type, data, &size));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(std::vector<BYTE>(binary, binary + 3), std::vector<BYTE>(data, data + size));
    RegCloseKey(key);

    EXPECT_TRUE(std::filesystem::exists(folder_.path() + "/HKEY_LOCAL_MACHINE.hive"));
    // Only the root that was written has a file; the others are still absent.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/HKEY_CLASSES_ROOT.hive"));
    EXPECT_FALSE(registryKeyExists(HKEY_CLASSES_ROOT, "SOFTWARE"));
}

TEST_F(RegistryTest, NamesMatchWithoutLetterCaseAndKeepTheirFirstSpelling)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\MixedCase");
    ASSERT_EQ(ERROR_SUCCESS, setDword(key, "Flag", 1));
    // Names the same value as "Flag", so this replaces its data and leaves its name as first
    // written.
    ASSERT_EQ(ERROR_SUCCESS, setDword(key, "FLAG", 2));
    RegCloseKey(key);

    key = open(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase");
    DWORD value = 0;
    DWORD size = sizeof value;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "flag", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(2u, value);
    RegCloseKey(key);
    // The dump shows one value named Flag holding 2, under the key spelled as it was created.
    EXPECT_EQ("Software\nSoftware\\MixedCase\nSoftware\\MixedCase [Flag] 4:\\x02\\x00\\x00\\x00\n",
              dumpHive(Hive::CurrentUser));
}

TEST_F(RegistryTest, QueryReportsTheSizeItNeeds)
{
    HKEY key = create(HKEY_CLASSES_ROOT, "Sizes");
    // A null name sets the key's default value; the next query reaches the same value with "".
    ASSERT_EQ(ERROR_SUCCESS, setString(key, nullptr, "twelve chars"));

    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "", nullptr, &type, nullptr, &size));
    // Twelve characters and the NUL.
    EXPECT_EQ(13u, size);
    EXPECT_EQ(REG_SZ, type);

    char small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof small;
    // A buffer too small gets ERROR_MORE_DATA and the size needed, and its bytes are left as they
    // were.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size));
    EXPECT_EQ(13u, size);
    EXPECT_EQ('x', small[0]);

    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size));
    // A data buffer with no size to say how large it is is refused.
    EXPECT_EQ(ERROR_INVALID_PARAMETER,
              RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), nullptr));
    RegCloseKey(key);
}

TEST_F(RegistryTest, CreateTellsNewFromExistingAndOpenFindsOnlyExistingKeys)
{
    // Starts non-null so the test can see that a failed open clears the handle.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A\\B", 0, KEY_READ, &key));
    EXPECT_EQ(nullptr, key);

    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    RegCloseKey(key);
    // A different letter case and a trailing backslash still name the existing key.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "a\\b\\c\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);

    // A null sub-key opens another handle to the same key.
    HKEY relative = open(key, nullptr);
    RegCloseKey(relative);
    RegCloseKey(key);

    // One character longer than a key name may be.
    const std::string tooLong(REGISTRY_MAX_KEY_NAME + 1, 'k');
    struct Case {
        std::string path;
        LONG status;
    } cases[] = {
        {"\\A", ERROR_BAD_PATHNAME},
        {"A\\\\B", ERROR_BAD_PATHNAME},
        {tooLong, ERROR_INVALID_PARAMETER},
    };
    // Create and open reject each bad path with the same status.
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, RegCreateKeyExA(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                            &key, nullptr))
            << c.path;
        EXPECT_EQ(c.status, RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, KEY_READ, &key)) << c.path;
    }
}

TEST_F(RegistryTest, EnumeratesSubKeysInNameOrder)
{
    // Created out of order, and with mixed case, so the listing shows its own order.
    for (const char* name : {"gamma", "Alpha", "beta"})
        RegCloseKey(create(HKEY_CLASSES_ROOT, (std::string("List\\") + name).c_str()));
    HKEY list = open(HKEY_CLASSES_ROOT, "List");
    std::vector<std::string> names;
    char name[16];
    DWORD length = sizeof name;
    // length is reset in the loop's increment because each call overwrites it with the length of
    // the name it returned, NUL excluded.
    for (DWORD i = 0; RegEnumKeyExA(list, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = sizeof name)
        names.emplace_back(name, length);
    // Sorted without letter case: Alpha, beta, gamma.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma"}), names);

    length = 5;  // "Alpha" needs six characters with its NUL
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(list, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    length = sizeof name;
    // Index 3 is one past the three sub-keys.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(list, 3, name, &length, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(list);
}

TEST_F(RegistryTest, DeletesKeysValuesAndTrees)
{
    HKEY parent = create(HKEY_CLASSES_ROOT, "Tree");
    RegCloseKey(create(parent, "Leaf\\Deeper"));
    HKEY leaf = open(parent, "Leaf", KEY_ALL_ACCESS);
    ASSERT_EQ(ERROR_SUCCESS, setDword(leaf, "V", 1));

    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(leaf, "Other"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(leaf, "v"));
    // Leaf still has Deeper below it, so a plain delete is refused; a key's whole tree needs
    // RegDeleteTreeA.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(parent, "Leaf"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(parent, "Nothing"));
    // An empty sub-key on a root names the root itself, which cannot be deleted.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CLASSES_ROOT, ""));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(parent, "LEAF"));

    DWORD size = 0;
    // The handle to Leaf stays open but reports every call as on a deleted key.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(leaf, "V", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_KEY_DELETED, setDword(leaf, "V", 1));
    RegCloseKey(create(parent, "Leaf"));
    EXPECT_EQ(ERROR_KEY_DELETED, setDword(leaf, "V", 1)) << "a key made again is another key";
    EXPECT_EQ("Tree\nTree\\Leaf\n", dumpHive(Hive::ClassesRoot));
    RegCloseKey(leaf);

    ASSERT_EQ(ERROR_SUCCESS, setDword(parent, "Kept", 1));
    HKEY child = create(parent, "Child");
    // A null sub-key empties the key's tree, its Kept value too, and keeps the key itself, as the
    // dump shows.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(parent, nullptr));
    EXPECT_EQ("Tree\n", dumpHive(Hive::ClassesRoot));
    EXPECT_EQ(ERROR_KEY_DELETED, setDword(child, "V", 1));
    RegCloseKey(child);
    // An empty sub-key deletes the now empty key it was called on.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(parent, ""));
    EXPECT_EQ("", dumpHive(Hive::ClassesRoot));
    RegCloseKey(parent);
}

TEST_F(RegistryTest, HandlesAllowOnlyWhatTheyWereOpenedFor)
{
    RegCloseKey(create(HKEY_LOCAL_MACHINE, "Locked"));
    // A read-only handle refuses both values and new sub-keys.
    HKEY reader = open(HKEY_LOCAL_MACHINE, "Locked", KEY_READ);
    EXPECT_EQ(ERROR_ACCESS_DENIED, setDword(reader, "V", 1));
    HKEY child = nullptr;
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              RegCreateKeyExA(reader, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(reader));

    DWORD size = 0;
    // A closed handle is unknown, so closing it again fails, while closing a root handle succeeds.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(reader, "V", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(reader));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));

    HKEY writer = open(HKEY_LOCAL_MACHINE, "Locked", KEY_WRITE);
    EXPECT_EQ(ERROR_SUCCESS, setDword(writer, "V", 1));
    // A handle opened only for writing cannot read.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExA(writer, "V", nullptr, nullptr, nullptr, &size));
    RegCloseKey(writer);
}

// Sets or clears an environment variable for the object's lifetime.
class ScopedVariable {
public:
    // Keeps a copy of any earlier value, as a later setenv may invalidate the pointer getenv
    // returned; name must outlive the object, as the literals used here do.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* previous = std::getenv(name))
            previous_ = previous;
        // A null value removes the variable rather than setting it empty.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(RegistryStoreFolder, DefaultsToTheUsersDataFolder)
{
    // KX_REGISTRY is removed so the folder comes from the data variables: XDG_DATA_HOME when set,
    // else HOME's .local/share.
    ScopedVariable registry("KX_REGISTRY", nullptr);
    ScopedVariable home("HOME", "/home/someone");
    {
        ScopedVariable data("XDG_DATA_HOME", "/data/user");
        EXPECT_EQ("/data/user/velvra-registry", registryFolder());
    }
    // Removed only after the inner variable has restored its earlier state, so this one restores
    // that state in turn.
    ScopedVariable data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ("/home/someone/.local/share/velvra-registry", registryFolder());
}

// The process keeps a hive's image between calls; a file another process has
// replaced since (as every writer does: a new file renamed over the hive) is
// read again.
TEST_F(RegistryTest, AHiveAnotherProcessReplacedIsReadAgain)
{
    HKEY key = create(HKEY_LOCAL_MACHINE, "Software\\Shared");
    ASSERT_EQ(ERROR_SUCCESS, setDword(key, "Count", 1));
    auto count = [&] {
        DWORD value = 0;
        DWORD size = sizeof value;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegQueryValueExA(key, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
        return value;
    };
    EXPECT_EQ(1u, count());
    EXPECT_EQ(1u, count());

    // The loaded image is shared and const, so it is copied before being changed.
    std::shared_ptr<const RegistryKeyNode> image;
    ASSERT_EQ(ERROR_SUCCESS, loadHive(Hive::LocalMachine, image));
    RegistryKeyNode root = *image;
    // 2 as the DWORD's little-endian bytes.
    root.subkeys["Software"].subkeys["Shared"].values["Count"].data = {2, 0, 0, 0};
    const std::string path = folder_.path() + "/HKEY_LOCAL_MACHINE.hive";
    // Written beside the hive and renamed over it, so the hive's name points at a new file.
    writeFile(path + ".other", serializeHive(root));
    ASSERT_EQ(0, std::rename((path + ".other").c_str(), path.c_str()));
    EXPECT_EQ(2u, count());
    RegCloseKey(key);
}

class DamagedHiveTest : public RegistryTest {
protected:
    // Builds a real hive holding a string and a DWORD and keeps its bytes, which the damage tests
    // cut or alter.
    void SetUp() override
    {
        HKEY key = create(HKEY_LOCAL_MACHINE, "Software\\Damaged");
        ASSERT_EQ(ERROR_SUCCESS, setString(key, "Text", "a value long enough to be worth truncating"));
        ASSERT_EQ(ERROR_SUCCESS, setDword(key, "Number", 7));
        RegCloseKey(key);
        path_ = folder_.path() + "/HKEY_LOCAL_MACHINE.hive";
        good_ = readFile(path_);
        ASSERT_FALSE(good_.empty());
    }

    // A damaged file fails every call on its hive and is never overwritten.
    void expectRejected(const std::vector<BYTE>& damaged, const std::string& what)
    {
        // Both a read and a write must fail, and the file must still hold the damaged bytes.
        writeFile(path_, damaged);
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_BADDB, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Damaged", 0, KEY_READ, &key)) << what;
        EXPECT_EQ(ERROR_BADDB, setDword(HKEY_LOCAL_MACHINE, "New", 1)) << what;
        EXPECT_EQ(damaged, readFile(path_)) << what;
    }

    std::string path_;
    std::vector<BYTE> good_;
};

TEST_F(DamagedHiveTest, EveryTruncationIsReported)
{
    // Every prefix, the empty file among them, is rejected; a hive with no file at all is treated
    // otherwise, as RemovingTheFileStartsAnEmptyHive checks.
    for (size_t length = 0; length < good_.size(); ++length)
        expectRejected(std::vector<BYTE>(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(length)),
                       "truncated to " + std::to_string(length));
    // A whole hive followed by one extra byte is rejected too.
    std::vector<BYTE> longer = good_;
    longer.push_back(0);
    expectRejected(longer, "one byte appended");
}

TEST_F(DamagedHiveTest, EveryAlteredByteIsReported)
{
    for (size_t i = 0; i < good_.size(); ++i) {
        std::vector<BYTE> damaged = good_;
        // Any non-zero mask changes the byte, so each position is tested with a value unlike the
        // original.
        damaged[i] ^= 0x5A;
        expectRejected(damaged, "byte " + std::to_string(i));
    }
}

TEST_F(DamagedHiveTest, OversizedFileIsRejectedUnread)
{
    // Extended past the size limit, so the hive is refused for its size alone.
    std::filesystem::resize_file(path_, REGISTRY_MAX_HIVE_BYTES + 1024);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key));
}

TEST_F(DamagedHiveTest, FolderInPlaceOfTheFileIsRejected)
{
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key));
}

TEST_F(DamagedHiveTest, PipeInPlaceOfTheFileIsRejectedWithoutWaiting)
{
    std::filesystem::remove(path_);
    // Opening a FIFO for reading with no writer would block; the call must fail at once with
    // ERROR_BADDB.
    ASSERT_EQ(0, mkfifo(path_.c_str(), 0600));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key));
}

// The value of HKEY_LOCAL_MACHINE [Value] as text, or the error reading it.
std::string storedValue()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG status =
        RegQueryValueExA(HKEY_LOCAL_MACHINE, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return status == ERROR_SUCCESS ? std::to_string(value) : "error " + std::to_string(status);
}

// A change the store cannot make returns its error and leaves what was stored.
// A folder where the store puts its temporary or lock file makes the write or
// the lock fail, and a file where its folder goes makes the folder's creation
// fail, even for root.
TEST_F(RegistryTest, AChangeTheStoreCannotMakeReturnsItsErrorAndKeepsTheOldValue)
{
    namespace fs = std::filesystem;
    const std::string hiveName = "/HKEY_LOCAL_MACHINE.hive";
    const struct {
        const char* label;
        // Puts something in the store's way; returns the store folder to use.
        std::string (*obstruct)(const std::string& store, const std::string& hive);
        std::string before;
    } cases[] = {
        {"a folder where the temporary file goes",
         [](const std::string& store, const std::string& hive) {
             fs::create_directory(hive + ".new");
             return store;
         },
         "1"},
        {"a folder where the lock file goes",
         [](const std::string& store, const std::string& hive) {
             // Removes the lock file the first write may have left, so the folder can take its
             // name.
             fs::remove(hive + ".lock");
             fs::create_directory(hive + ".lock");
             return store;
         },
         "1"},
        {"a file where the store folder goes",
         [](const std::string& store, const std::string&) {
             writeFile(store + "/file", {});
             return store + "/file";
         },
         "error " + std::to_string(ERROR_READ_FAULT)},
    };
    for (const auto& c : cases) {
        // A fresh store per case, so one case's obstruction does not reach the next.
        ScopedRegistryFolder store;
        // Value 1 is written before the obstruction, so the first two cases have a stored value to
        // keep.
        ASSERT_EQ(ERROR_SUCCESS, setDword(HKEY_LOCAL_MACHINE, "Value", 1)) << c.label;
        const std::string hive = store.path() + hiveName;
        ScopedVariable registry("KX_REGISTRY", c.obstruct(store.path(), hive).c_str());
        // The hive's bytes before the failing write, compared with the file afterwards.
        const std::vector<BYTE> image = readFile(hive);
        EXPECT_EQ(c.before, storedValue()) << c.label;
        // Each obstruction gives ERROR_WRITE_FAULT, whether a file, the lock or the folder was in
        // the way.
        EXPECT_EQ(ERROR_WRITE_FAULT, setDword(HKEY_LOCAL_MACHINE, "Value", 2)) << c.label;
        EXPECT_EQ(c.before, storedValue()) << c.label;
        EXPECT_EQ(image, readFile(hive)) << c.label;
    }
}

TEST_F(DamagedHiveTest, RemovingTheFileStartsAnEmptyHive)
{
    std::filesystem::remove(path_);
    HKEY key = nullptr;
    // A missing file is an empty hive, not a damaged one: the key is simply absent, and writing
    // creates the hive again.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key));
    EXPECT_EQ(ERROR_SUCCESS, setDword(HKEY_LOCAL_MACHINE, "New", 1));
}

} // namespace
