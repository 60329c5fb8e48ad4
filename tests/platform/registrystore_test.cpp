#include "platform/registry.h"
#include "platform/registrystore.h"
#include "tests/support/scopedregistry.h"

#include <gtest/gtest.h>

#include <boost/crc.hpp>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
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

// Each round kills a process that rewrites a large hive without pause, at a
// different moment of its work; the store must then hold one complete write.
TEST_F(StoreProcessTest, KilledWriterLeavesACompleteStore)
{
    constexpr size_t kBlobBytes = 1 << 20;
    for (int round = 0; round < 8; ++round) {
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        pid_t writer = spawn([&] {
            close(ready[0]);
            std::vector<BYTE> blob(kBlobBytes);
            for (uint32_t generation = 1;; ++generation) {
                std::memset(blob.data(), static_cast<int>(generation & 0xFF), blob.size());
                std::memcpy(blob.data(), &generation, sizeof generation);
                if (RegSetValueExA(HKEY_LOCAL_MACHINE, "Blob", 0, REG_BINARY, blob.data(),
                                   static_cast<DWORD>(blob.size())) != ERROR_SUCCESS)
                    return 1;
                if (generation == 1 && write(ready[1], "1", 1) != 1)
                    return 2;
            }
        });
        close(ready[1]);
        char signal = 0;
        ASSERT_EQ(1, read(ready[0], &signal, 1));
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(700 * round));
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        std::vector<BYTE> blob(kBlobBytes);
        DWORD size = static_cast<DWORD>(blob.size());
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(HKEY_LOCAL_MACHINE, "Blob", nullptr, nullptr, blob.data(), &size))
            << "round " << round;
        ASSERT_EQ(kBlobBytes, size);
        uint32_t generation = 0;
        std::memcpy(&generation, blob.data(), sizeof generation);
        for (size_t i = sizeof generation; i < blob.size(); ++i)
            ASSERT_EQ(generation & 0xFF, blob[i]) << "round " << round << " byte " << i;

        // The killed writer held the lock; it must not outlive the process.
        DWORD next = 1;
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(HKEY_LOCAL_MACHINE, "After", 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&next), sizeof next));
    }
}

} // namespace
