#include "platform/registrar.h"
#include "platform/registry.h"
#include "platform/registrystore.h"
#include "tests/support/scopedregistry.h"

#include <gtest/gtest.h>

#include <boost/crc.hpp>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// --- Payloads with a correct checksum but a damaged structure ----------------

class Payload {
public:
    Payload& u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<BYTE>(value >> (8 * i)));
        return *this;
    }
    Payload& text(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    // The file image: magic, payload length, CRC-32 of the payload, payload.
    std::vector<BYTE> image() const
    {
        boost::crc_32_type crc;
        crc.process_bytes(bytes_.data(), bytes_.size());
        Payload file;
        for (char c : std::string("KXHIVE1\n"))
            file.bytes_.push_back(static_cast<BYTE>(c));
        file.u32(static_cast<uint32_t>(bytes_.size())).u32(crc.checksum());
        file.bytes_.insert(file.bytes_.end(), bytes_.begin(), bytes_.end());
        return file.bytes_;
    }

private:
    std::vector<BYTE> bytes_;
};

// A key with no values and the given sub-keys already encoded after it.
Payload nested(int depth)
{
    Payload p;
    for (int i = 0; i < depth; ++i)
        p.u32(0).u32(1).text("k");
    p.u32(0).u32(0);
    return p;
}

TEST(HiveFormat, ParsesWhatItWrites)
{
    RegistryKeyNode root;
    root.subkeys["CLSID"].values[""] = RegistryValue{REG_SZ, {'x', 0}};
    root.subkeys["CLSID"].subkeys["Inner"].values["N"] = RegistryValue{REG_DWORD, {1, 0, 0, 0}};
    RegistryKeyNode parsed;
    ASSERT_TRUE(parseHive(serializeHive(root), parsed));
    EXPECT_EQ(serializeHive(root), serializeHive(parsed));
    EXPECT_TRUE(parseHive(nested(static_cast<int>(REGISTRY_MAX_DEPTH)).image(), parsed));
}

TEST(HiveFormat, RejectsStructuralDamageBehindAValidChecksum)
{
    struct Case {
        const char* what;
        Payload payload;
    } cases[] = {
        {"empty payload", Payload()},
        {"value count beyond the data", Payload().u32(1000).u32(0)},
        {"value name longer than the data", Payload().u32(1).u32(500)},
        {"value data longer than the data", Payload().u32(1).text("v").u32(REG_BINARY).u32(0xFFFFFFFF)},
        {"duplicate value names", Payload().u32(2).text("v").u32(1).u32(0).text("V").u32(1).u32(0).u32(0)},
        {"empty key name", Payload().u32(0).u32(1).text("").u32(0).u32(0)},
        {"key name with a backslash", Payload().u32(0).u32(1).text("a\\b").u32(0).u32(0)},
        {"key name too long", Payload().u32(0).u32(1).text(std::string(256, 'k')).u32(0).u32(0)},
        {"duplicate key names", Payload().u32(0).u32(2).text("k").u32(0).u32(0).text("K").u32(0).u32(0)},
        {"sub-key count beyond the data", Payload().u32(0).u32(0x7FFFFFFF)},
        {"nesting deeper than allowed", nested(static_cast<int>(REGISTRY_MAX_DEPTH) + 1)},
        {"bytes after the root key", Payload().u32(0).u32(0).u32(0)},
    };
    for (const Case& c : cases) {
        RegistryKeyNode root;
        EXPECT_FALSE(parseHive(c.payload.image(), root)) << c.what;
    }
}

// --- Several processes -----------------------------------------------------

class StoreProcessTest : public ::testing::Test {
protected:
    // Runs `body` in a child process that leaves with _exit, never returning here.
    template <class Body>
    pid_t spawn(Body body)
    {
        pid_t pid = fork();
        if (pid == 0) {
            int code = body();
            _exit(code);
        }
        return pid;
    }
    static bool killed(pid_t pid)
    {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFSIGNALED(status);
    }
    static int exitCode(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    ScopedRegistryFolder folder_;
};

TEST_F(StoreProcessTest, ConcurrentWritersLoseNoUpdate)
{
    constexpr DWORD kValues = 60;
    auto writer = [](const char* keyName) {
        return [keyName] {
            HKEY key = nullptr;
            if (RegCreateKeyExA(HKEY_CLASSES_ROOT, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
                return 1;
            for (DWORD i = 0; i < kValues; ++i) {
                std::string name = "V" + std::to_string(i);
                if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i))
                    return 2;
            }
            return 0;
        };
    };
    pid_t first = spawn(writer("First"));
    pid_t second = spawn(writer("Second"));
    ASSERT_EQ(0, exitCode(first));
    ASSERT_EQ(0, exitCode(second));

    for (const char* keyName : {"First", "Second"}) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ, &key));
        for (DWORD i = 0; i < kValues; ++i) {
            DWORD value = 0;
            DWORD size = sizeof value;
            std::string name = "V" + std::to_string(i);
            ASSERT_EQ(ERROR_SUCCESS,
                      RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size))
                << keyName << " " << name;
            EXPECT_EQ(i, value);
        }
        RegCloseKey(key);
    }
}

TEST_F(StoreProcessTest, AKeyAnotherProcessRemovedIsMadeAgainByTheNextChange)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CLASSES_ROOT, "Class\\Inner", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(0, exitCode(spawn([] { return RegDeleteTreeA(HKEY_CLASSES_ROOT, "Class") == ERROR_SUCCESS ? 0 : 1; })));
    DWORD value = 7;
    DWORD size = sizeof value;
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(key, "V", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTreeA(key, "Below"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(key, "V"));
    EXPECT_EQ("", dumpHive(Hive::ClassesRoot)) << "failed changes store nothing";
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), size));
    EXPECT_EQ("Class\nClass\\Inner\nClass\\Inner [V] 4:\\x07\\x00\\x00\\x00\n", dumpHive(Hive::ClassesRoot));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "V", nullptr, nullptr, nullptr, &size));
    RegCloseKey(key);
}

// A class's registration as a plug-in's script makes it: the class key is
// removed and written afresh, under a key the script keeps.
const char kClassScript[] = R"(
HKCR
{
    NoRemove CLSID
    {
        ForceRemove {00000000-0000-0000-0000-0000000000%INDEX%} = s 'Test Class'
        {
            ProgID = s 'Test.Class.1'
            VersionIndependentProgID = s 'Test.Class'
            InprocServer32 = s '/opt/styles/Test.so'
            'Implemented Categories' = s '/opt/styles/Test.so'
            {
                {390F9E99-171D-4A3B-A185-A0E495BA86D0}
            }
        }
    }
}
)";

// Each class registered once, as one process alone leaves them.
std::string registeredClasses(int classes)
{
    for (int i = 0; i < classes; ++i) {
        Registrar registrar;
        registrar.addReplacement("INDEX", std::to_string(10 + i));
        EXPECT_EQ(S_OK, registrar.registerScript(kClassScript));
    }
    std::string alone = dumpHive(Hive::ClassesRoot);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID"));
    return alone;
}

// Processes that register the same classes at once each rewrite a class key
// while the others write below theirs: every registration succeeds.
TEST_F(StoreProcessTest, ConcurrentRegistrationsAllSucceed)
{
    constexpr int kProcesses = 8;
    constexpr int kClasses = 11;
    const std::string alone = registeredClasses(kClasses);
    std::vector<pid_t> registering;
    for (int p = 0; p < kProcesses; ++p)
        registering.push_back(spawn([] {
            int failed = 0;
            for (int i = 0; i < kClasses; ++i) {
                Registrar registrar;
                registrar.addReplacement("INDEX", std::to_string(10 + i));
                failed += registrar.registerScript(kClassScript) == S_OK ? 0 : 1;
            }
            return failed;
        }));
    for (pid_t pid : registering)
        EXPECT_EQ(0, exitCode(pid)) << "registrations failed";
    EXPECT_EQ(alone, dumpHive(Hive::ClassesRoot));
}

constexpr size_t kBlobBytes = 1 << 20;

// Stores a large value whose every byte tells which write made it.
LONG writeBlob(uint32_t generation)
{
    std::vector<BYTE> blob(kBlobBytes, static_cast<BYTE>(generation));
    std::memcpy(blob.data(), &generation, sizeof generation);
    return RegSetValueExA(HKEY_LOCAL_MACHINE, "Blob", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
}

// The write the stored value comes from; 0 when it is missing, cut or mixed.
uint32_t storedGeneration()
{
    std::vector<BYTE> blob(kBlobBytes);
    DWORD size = static_cast<DWORD>(blob.size());
    uint32_t generation = 0;
    if (RegQueryValueExA(HKEY_LOCAL_MACHINE, "Blob", nullptr, nullptr, blob.data(), &size) != ERROR_SUCCESS ||
        size != kBlobBytes)
        return 0;
    std::memcpy(&generation, blob.data(), sizeof generation);
    for (size_t i = sizeof generation; i < blob.size(); ++i)
        if (blob[i] != static_cast<BYTE>(generation))
            return 0;
    return generation;
}

// Reads up to `wanted` bytes; gives up after ten seconds without data.
size_t drain(int fd, size_t wanted)
{
    std::vector<BYTE> buffer(64 * 1024);
    size_t total = 0;
    pollfd ready{fd, POLLIN, 0};
    while (total < wanted && poll(&ready, 1, 10000) > 0) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0)
            total += static_cast<size_t>(n);
        else if (n == 0 || errno != EAGAIN)
            break;
    }
    return total;
}

// Each round kills a process that rewrites a large hive without pause, at a
// different moment of its work; the store must then hold one complete write
// and take the next one.
TEST_F(StoreProcessTest, KilledWriterLeavesACompleteStore)
{
    ASSERT_EQ(ERROR_SUCCESS, writeBlob(1));
    for (int round = 0; round < 16; ++round) {
        pid_t writer = spawn([] {
            for (uint32_t generation = 2;; ++generation)
                if (writeBlob(generation) != ERROR_SUCCESS)
                    return 1;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(1500 * round));
        ASSERT_TRUE(killed(writer)) << "round " << round;
        EXPECT_NE(0u, storedGeneration()) << "round " << round;
        EXPECT_EQ(ERROR_SUCCESS, writeBlob(1)) << "round " << round;
    }
}

// The hive's temporary file is made a pipe, so the writer is sure to be
// halfway through writing the new image when it is killed.
TEST_F(StoreProcessTest, WriterKilledWhileWritingLeavesThePreviousImage)
{
    ASSERT_EQ(ERROR_SUCCESS, writeBlob(1));
    const std::string temporary = folder_.path() + "/HKEY_LOCAL_MACHINE.hive.new";
    ASSERT_EQ(0, mkfifo(temporary.c_str(), 0600));
    int pipe = open(temporary.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_LE(0, pipe);
    pid_t writer = spawn([] { return writeBlob(2) == ERROR_SUCCESS ? 0 : 1; });
    EXPECT_EQ(kBlobBytes / 4, drain(pipe, kBlobBytes / 4));
    ASSERT_TRUE(killed(writer));
    close(pipe);
    unlink(temporary.c_str());

    EXPECT_EQ(1u, storedGeneration());
    EXPECT_EQ(ERROR_SUCCESS, writeBlob(3));
    EXPECT_EQ(3u, storedGeneration());
}

} // namespace
