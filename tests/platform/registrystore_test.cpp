#include "platform/registrar.h"
#include "platform/registry.h"
#include "platform/registrystore.h"
#include "platform/unnamedfile.h"
#include "tests/support/refusedsystemcall.h"
#include "tests/support/scopedregistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/crc.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using ::testing::IsEmpty;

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
    static int waitStatus(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    static int exitCode(pid_t pid)
    {
        const int status = waitStatus(pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The exit code, or -1 when the process had to be killed after `limit`.
    static int exitCodeWithin(pid_t pid, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                killed(pid);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The files of the store folder that are neither a hive nor its lock.
    std::vector<std::string> strayFiles() const
    {
        std::vector<std::string> stray;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename().string();
            const auto endsWith = [&name](const std::string& end) {
                return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
            };
            if (!endsWith(".hive") && !endsWith(".hive.lock"))
                stray.push_back(name);
        }
        return stray;
    }
    static std::string slurpFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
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
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "Class\\Inner", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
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

// What the store's own temporary name holds, a stale image a writer stopped
// between linking and renaming left, or a FIFO someone made there, neither
// holds up the next write nor outlives it; on a file system without unnamed
// files too, where the image is written under that name.
TEST_F(StoreProcessTest, WhatIsLeftAtTheTemporaryNameNeitherHoldsUpNorOutlivesAWrite)
{
    const std::string temporary = folder_.path() + "/HKEY_LOCAL_MACHINE.hive.new";
    const struct {
        const char* name;
        bool fifo;
        bool named;
    } cases[] = {
        {"a stale image", false, false},
        {"a FIFO", true, false},
        {"a FIFO, on a file system without unnamed files", true, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ERROR_SUCCESS, writeBlob(1));
        if (c.fifo)
            ASSERT_EQ(0, mkfifo(temporary.c_str(), 0600)) << c.name;
        else
            std::ofstream(temporary) << "stale";
        const bool named = c.named;
        pid_t writer = spawn([named] {
            refuseUnnamedFiles(named);
            return writeBlob(2) == ERROR_SUCCESS ? 0 : 1;
        });
        EXPECT_EQ(0, exitCodeWithin(writer, std::chrono::seconds(10))) << c.name;
        EXPECT_EQ(2u, storedGeneration()) << c.name;
        EXPECT_THAT(strayFiles(), IsEmpty()) << c.name;
        unlink(temporary.c_str());
    }
}

// --- Transactions ----------------------------------------------------------

// The keys and values a transaction's writes make, in HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE.
void changeTwoHives()
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CLASSES_ROOT, "Made\\Below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const DWORD value = 7;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CLASSES_ROOT, "Gone"));
    ASSERT_EQ(ERROR_SUCCESS, writeBlob(2));
}

class TransactionTest : public StoreProcessTest {
protected:
    void SetUp() override
    {
        HKEY gone = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CLASSES_ROOT, "Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &gone, nullptr));
        RegCloseKey(gone);
        ASSERT_EQ(ERROR_SUCCESS, writeBlob(1));
        before_ = hiveBytes();
    }
    // The bytes of every hive file.
    std::vector<std::string> hiveBytes() const
    {
        std::vector<std::string> bytes;
        for (const char* name : {"HKEY_CLASSES_ROOT.hive", "HKEY_CURRENT_USER.hive", "HKEY_LOCAL_MACHINE.hive"})
            bytes.push_back(slurpFile(folder_.path() + "/" + name));
        return bytes;
    }

    std::vector<std::string> before_;
};

const char kChanged[] = "Made\nMade\\Below\nMade\\Below [V] 4:\\x07\\x00\\x00\\x00\n";

// Inside, reads see what the transaction changed; outside, the files stay as
// they were until the commit puts every hive changed in place.
TEST_F(TransactionTest, ChangesLandInTheStoreTogetherAtTheCommit)
{
    RegistryTransaction transaction;
    changeTwoHives();
    EXPECT_EQ(kChanged, dumpHive(Hive::ClassesRoot));
    EXPECT_EQ(2u, storedGeneration());
    EXPECT_EQ("", dumpHive(Hive::CurrentUser)) << "a hive without a file is empty";
    EXPECT_EQ(before_, hiveBytes());
    EXPECT_EQ(ERROR_SUCCESS, transaction.commit());
    EXPECT_NE(before_[0], hiveBytes()[0]);
    EXPECT_EQ(before_[1], hiveBytes()[1]) << "a hive not changed is not written";
    EXPECT_EQ(kChanged, dumpHive(Hive::ClassesRoot));
    EXPECT_EQ(2u, storedGeneration());
    EXPECT_THAT(strayFiles(), IsEmpty());
}

// However a transaction ends before its commit, its process ended by a signal
// or killed outright included, the store is as it was, with nothing of it
// left in the folder.
TEST_F(TransactionTest, ATransactionEndedBeforeItsCommitLeavesTheStoreAsItWas)
{
    const struct {
        const char* name;
        int signal;
    } cases[] = {
        {"ended without a commit", 0},
        {"ended by SIGTERM", SIGTERM},
        {"killed", SIGKILL},
    };
    for (const auto& c : cases) {
        const int signal = c.signal;
        pid_t child = spawn([signal] {
            RegistryTransaction transaction;
            changeTwoHives();
            if (signal != 0)
                kill(getpid(), signal);
            return 0;
        });
        const int status = waitStatus(child);
        EXPECT_TRUE(signal == 0 ? WIFEXITED(status) : WIFSIGNALED(status) && WTERMSIG(status) == signal) << c.name;
        EXPECT_EQ(before_, hiveBytes()) << c.name;
        EXPECT_THAT(strayFiles(), IsEmpty()) << c.name;
    }
}

// Another process's change waits for the commit and is made on what it
// stored: neither is lost.
TEST_F(TransactionTest, AnotherProcessesChangeWaitsForTheCommitAndKeepsIt)
{
    // Made before the transaction, so that it holds none of its locks.
    int go[2];
    ASSERT_EQ(0, pipe(go));
    pid_t other = spawn([&go] {
        char byte = 0;
        close(go[1]);
        if (read(go[0], &byte, 1) != 1)
            return 2;
        HKEY key = nullptr;
        const LONG status =
            RegCreateKeyExA(HKEY_CLASSES_ROOT, "Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? 0 : 1;
    });
    close(go[0]);
    std::optional<RegistryTransaction> transaction(std::in_place);
    changeTwoHives();
    ASSERT_EQ(1, write(go[1], "!", 1));
    close(go[1]);
    // Time for the other process to reach the store while the transaction
    // holds it; the outcome is the same if it comes later.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ERROR_SUCCESS, transaction->commit());
    transaction.reset();
    EXPECT_EQ(0, exitCode(other));
    EXPECT_TRUE(registryKeyExists(HKEY_CLASSES_ROOT, "Other"));
    EXPECT_TRUE(registryKeyExists(HKEY_CLASSES_ROOT, "Made\\Below"));
}

// Calls from many threads at once inside a transaction, reads and changes of
// one hive, neither fail nor lose a change, and the commit stores them all.
TEST_F(TransactionTest, CallsFromManyThreadsNeitherFailNorLoseAChange)
{
    constexpr int kThreads = 8;
    constexpr int kReads = 500;
    constexpr DWORD kWrites = 50;
    RegistryTransaction transaction;
    const DWORD shared = 7;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Read", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&shared), 4));
    std::atomic<int> failedReads{0};
    std::atomic<int> failedWrites{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([key, &failedReads] {
            for (int i = 0; i < kReads; ++i) {
                DWORD value = 0;
                DWORD size = sizeof value;
                if (RegQueryValueExA(key, "Read", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
                        ERROR_SUCCESS ||
                    value != 7)
                    ++failedReads;
            }
        });
        threads.emplace_back([key, t, &failedWrites] {
            for (DWORD i = 0; i < kWrites; ++i) {
                const std::string name = "T" + std::to_string(t) + "V" + std::to_string(i);
                if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4))
                    ++failedWrites;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    RegCloseKey(key);
    EXPECT_EQ(0, failedReads.load());
    EXPECT_EQ(0, failedWrites.load());
    ASSERT_EQ(ERROR_SUCCESS, transaction.commit());
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &key));
    int stored = 0;
    for (int t = 0; t < kThreads; ++t)
        for (DWORD i = 0; i < kWrites; ++i) {
            const std::string name = "T" + std::to_string(t) + "V" + std::to_string(i);
            DWORD value = kWrites;
            DWORD size = sizeof value;
            const LONG found =
                RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
            stored += found == ERROR_SUCCESS && value == i ? 1 : 0;
        }
    RegCloseKey(key);
    EXPECT_EQ(kThreads * static_cast<int>(kWrites), stored);
}

// A child forked during a transaction holds the transaction's locks without
// being in it: its changes, in a transaction of its own or not, fail at once
// instead of waiting for locks that are its own, and the parent's commit
// stores none of them.
TEST_F(TransactionTest, AChildForkedDuringATransactionChangesNothingAndWaitsForNothing)
{
    const struct {
        const char* name;
        bool ownTransaction;
    } cases[] = {
        {"a change", false},
        {"a change in a transaction of its own", true},
    };
    RegistryTransaction transaction;
    changeTwoHives();
    for (const auto& c : cases) {
        const bool ownTransaction = c.ownTransaction;
        pid_t child = spawn([ownTransaction] {
            std::optional<RegistryTransaction> own;
            if (ownTransaction)
                own.emplace();
            const DWORD value = 9;
            if (RegSetValueExA(HKEY_CLASSES_ROOT, "Forked", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) ==
                ERROR_SUCCESS)
                return 1;
            return own && own->commit() == ERROR_SUCCESS ? 2 : 0;
        });
        // Killed after the bound, the child answers -1.
        EXPECT_EQ(0, exitCodeWithin(child, std::chrono::seconds(10))) << c.name;
    }
    EXPECT_EQ(ERROR_SUCCESS, transaction.commit());
    EXPECT_EQ(kChanged, dumpHive(Hive::ClassesRoot));
}

// Where no staging file can be made, as in a sandbox that refuses
// memfd_create, the transaction says so and its commit stores nothing.
TEST_F(TransactionTest, ATransactionThatCannotStageSaysSoAndStoresNothing)
{
    pid_t child = spawn([] {
        if (!refuseSystemCall(SYS_memfd_create, EPERM))
            return 100;
        RegistryTransaction transaction;
        return transaction.commit() == ERROR_SUCCESS ? 1 : 0;
    });
    EXPECT_EQ(0, exitCode(child));
    EXPECT_EQ(before_, hiveBytes());
    EXPECT_THAT(strayFiles(), IsEmpty());
}

} // namespace
