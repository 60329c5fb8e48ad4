#include "platform/registrystore.h"

#include "platform/registry.h"
#include "platform/regularfile.h"
#include "platform/unnamedfile.h"
#include "platform/wholetransfer.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'K', 'X', 'H', 'I', 'V', 'E', '1', '\n'};
constexpr size_t kHeaderBytes = sizeof(kMagic) + 8;

unsigned char folded(char c)
{
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

uint32_t checksum(const BYTE* data, size_t size)
{
    boost::crc_32_type crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

// --- Writing the image -------------------------------------------------------

void putU32(std::vector<BYTE>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void putText(std::vector<BYTE>& out, const std::string& text)
{
    putU32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void putKey(std::vector<BYTE>& out, const RegistryKeyNode& key)
{
    putU32(out, static_cast<uint32_t>(key.values.size()));
    for (const auto& [name, value] : key.values) {
        putText(out, name);
        putU32(out, value.type);
        putU32(out, static_cast<uint32_t>(value.data.size()));
        out.insert(out.end(), value.data.begin(), value.data.end());
    }
    putU32(out, static_cast<uint32_t>(key.subkeys.size()));
    for (const auto& [name, subkey] : key.subkeys) {
        putText(out, name);
        putKey(out, subkey);
    }
}

// --- Reading the image -------------------------------------------------------

// Bounds-checked reads over the payload; every length is checked against
// what is left before anything is allocated.
class PayloadReader {
public:
    PayloadReader(const BYTE* data, size_t size) : data_(data), left_(size) {}

    bool u32(uint32_t& value)
    {
        if (left_ < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(data_[i]) << (8 * i);
        advance(4);
        return true;
    }
    bool text(std::string& out, size_t maxLength)
    {
        uint32_t length = 0;
        if (!u32(length) || length > maxLength || length > left_)
            return false;
        out.assign(reinterpret_cast<const char*>(data_), length);
        advance(length);
        return true;
    }
    bool bytes(std::vector<BYTE>& out)
    {
        uint32_t length = 0;
        if (!u32(length) || length > left_)
            return false;
        out.assign(data_, data_ + length);
        advance(length);
        return true;
    }
    bool atEnd() const { return left_ == 0; }

private:
    void advance(size_t n)
    {
        data_ += n;
        left_ -= n;
    }

    const BYTE* data_;
    size_t left_;
};

bool isKeyName(const std::string& name)
{
    return !name.empty() && name.find('\\') == std::string::npos;
}

bool readKey(PayloadReader& in, RegistryKeyNode& key, size_t depth)
{
    uint32_t count = 0;
    if (!in.u32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        RegistryValue value;
        if (!in.text(name, REGISTRY_MAX_VALUE_NAME) || !in.u32(value.type) || !in.bytes(value.data))
            return false;
        if (!key.values.emplace(std::move(name), std::move(value)).second)
            return false;
    }
    if (!in.u32(count))
        return false;
    if (count > 0 && depth == REGISTRY_MAX_DEPTH)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!in.text(name, REGISTRY_MAX_KEY_NAME) || !isKeyName(name))
            return false;
        auto inserted = key.subkeys.emplace(std::move(name), RegistryKeyNode());
        if (!inserted.second || !readKey(in, inserted.first->second, depth + 1))
            return false;
    }
    return true;
}

// --- Files -------------------------------------------------------------------

const char* hiveFileName(Hive hive)
{
    switch (hive) {
    case Hive::ClassesRoot:
        return "HKEY_CLASSES_ROOT.hive";
    case Hive::CurrentUser:
        return "HKEY_CURRENT_USER.hive";
    case Hive::LocalMachine:
        break;
    }
    return "HKEY_LOCAL_MACHINE.hive";
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    passwd entry{};
    passwd* user = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || !user || !user->pw_dir)
        return "";
    return user->pw_dir;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads and parses the `size` bytes from where the descriptor stands.
LONG parseImage(int fd, uint64_t size, RegistryKeyNode& root)
{
    root = RegistryKeyNode();
    if (size > kHeaderBytes + REGISTRY_MAX_HIVE_BYTES)
        return ERROR_BADDB;
    std::vector<BYTE> image(static_cast<size_t>(size));
    if (!transferWhole(::read, fd, image.data(), image.size()) || !parseHive(image, root)) {
        root = RegistryKeyNode();
        return ERROR_BADDB;
    }
    return ERROR_SUCCESS;
}

// `info` is what the file was when it was read.
LONG readHiveFile(const std::string& path, RegistryKeyNode& root, struct stat& info)
{
    root = RegistryKeyNode();
    info = {};
    // A pipe in place of the file is refused, not waited on.
    RegularFile file(path);
    if (file.state() == RegularFile::State::Missing && file.error() == ENOENT)
        return ERROR_SUCCESS;
    if (file.state() == RegularFile::State::NotRegular)
        return ERROR_BADDB;
    if (!file.isOpen())
        return ERROR_READ_FAULT;
    info = file.status();
    return parseImage(file.descriptor(), file.size(), root);
}

// Exclusive lock on the hive's lock file for the lifetime of the object.
// Released by the system when the process dies, so a killed writer never
// leaves the store locked.
class HiveLock {
public:
    explicit HiveLock(const std::string& hivePath)
        : file_(open((hivePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (file_.get() < 0)
            return;
        int result = 0;
        do
            result = flock(file_.get(), LOCK_EX);
        while (result != 0 && errno == EINTR);
        locked_ = result == 0;
    }
    bool locked() const { return locked_; }

private:
    FileDescriptor file_;
    bool locked_ = false;
};

// A hive file is only ever replaced as a whole, so the same file (device and
// inode) with the same size and times holds the image read before.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The image of each hive file last read by this process: a run of registry
// calls reads and parses a file once, and again only after it changed. This
// process's own writes drop the image they replace.
class HiveCache {
public:
    std::shared_ptr<const RegistryKeyNode> find(const std::string& path, const struct stat& info)
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = images_.find(path);
        return found != images_.end() && sameFile(found->second.info, info) ? found->second.root : nullptr;
    }
    void keep(const std::string& path, const struct stat& info, std::shared_ptr<const RegistryKeyNode> root)
    {
        std::lock_guard<std::mutex> guard(lock_);
        images_[path] = Image{info, std::move(root)};
    }
    void drop(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(lock_);
        images_.erase(path);
    }

private:
    struct Image {
        struct stat info;
        std::shared_ptr<const RegistryKeyNode> root;
    };
    std::mutex lock_;
    std::map<std::string, Image> images_;
};

HiveCache& hiveCache()
{
    static HiveCache cache;
    return cache;
}

// A writer stopped between linking the new image and renaming it over the
// hive leaves this name; the next writer, under the lock, clears it.
std::string temporaryOf(const std::string& hivePath)
{
    return hivePath + ".new";
}

// The next image of a hive, whole on the disk and not yet in place. It has no
// name until it is put in place; where the file system cannot make a file
// without one, it is written under the hive's temporary name. Made and put in
// place under the hive's lock.
class PreparedHive {
public:
    PreparedHive(std::string hivePath, const std::vector<BYTE>& image) : path_(std::move(hivePath))
    {
        const std::string temporary = temporaryOf(path_);
        unlink(temporary.c_str());
        fd_ = openUnnamedFile(path_.substr(0, path_.rfind('/')), true, 0600);
        if (fd_ < 0 && unnamedFilesRefused(errno)) {
            fd_ = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ >= 0)
                temporary_ = temporary;
        }
        ready_ = fd_ >= 0 && transferWhole(::write, fd_, image.data(), image.size()) && fsync(fd_) == 0;
    }
    ~PreparedHive()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!temporary_.empty())
            unlink(temporary_.c_str());
    }
    PreparedHive(const PreparedHive&) = delete;
    PreparedHive& operator=(const PreparedHive&) = delete;

    bool ready() const { return ready_; }
    // Replaces the hive file at once, so that it is always either the old
    // image or the new one. Inside a NamingSection.
    bool putInPlace()
    {
        hiveCache().drop(path_);
        const bool placed = temporary_.empty() ? linkIntoPlace(fd_, path_, temporaryOf(path_))
                                               : rename(temporary_.c_str(), path_.c_str()) == 0;
        if (placed)
            temporary_.clear();
        return placed;
    }

private:
    std::string path_;
    // The name the image is written under; empty while it has none.
    std::string temporary_;
    int fd_ = -1;
    bool ready_ = false;
};

LONG replaceHiveFile(const std::string& path, const std::vector<BYTE>& image)
{
    PreparedHive next(path, image);
    NamingSection section;
    return next.ready() && section.allowed() && next.putInPlace() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// --- Staged hives ------------------------------------------------------------

// How a transaction tells every module of the process (each carries its own
// copy of this store) which files hold the hives it stages: the process id,
// then entries "HIVE:DESCRIPTOR:DEVICE:INODE", separated by spaces.
constexpr char kStagedVariable[] = "KX_REGISTRY_STAGED";

constexpr Hive kHives[] = {Hive::ClassesRoot, Hive::CurrentUser, Hive::LocalMachine};

// A staging file begins with the lock that every module's calls on the hive
// take, through a mapping of their own, so that calls from any thread of any
// module come one at a time; the hive's image follows.
struct StagedHeader {
    pthread_mutex_t lock;
};
constexpr off_t kStagedImageAt = 4096;
static_assert(sizeof(StagedHeader) <= kStagedImageAt);

// A staging file is made by memfd_create, close-on-exec, with seals allowed
// and none set. Whoever starts a process can hand it descriptors, but never a
// close-on-exec one, since exec closes those; and no other file is an
// unsealed memfd (files on disk have no seals, other shared-memory files one
// that cannot go). So only this process's transaction, or that of a process
// it was forked from, made the file such a descriptor is open on.
int makeStagingFile()
{
    return memfd_create("kx-registry-hive", MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

bool isStagingFile(int fd, unsigned long long device, unsigned long long inode)
{
    const int flags = fcntl(fd, F_GETFD);
    struct stat info {};
    return flags >= 0 && (flags & FD_CLOEXEC) && fcntl(fd, F_GET_SEALS) == 0 && fstat(fd, &info) == 0 &&
           S_ISREG(info.st_mode) && info.st_dev == device && info.st_ino == inode;
}

// Who staged a hive for this process.
enum class Stager { None, ThisProcess, ProcessForkedFrom };

struct Staging {
    Stager stager = Stager::None;
    int fd = -1;
};

// The hive's staging file, when the entry naming it names a staging file that
// is open here: made in this process, or in a process this one was forked
// from while its transaction lived. A variable that this process's
// transaction did not set names neither, whoever set it and whatever it says.
Staging stagedHive(Hive hive)
{
    const char* entries = std::getenv(kStagedVariable);
    long long process = 0;
    int used = 0;
    if (!entries || std::sscanf(entries, "%lld %n", &process, &used) != 1)
        return {};
    for (const char* at = entries + used; *at;) {
        int number = -1;
        int fd = -1;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        if (std::sscanf(at, "%d:%d:%llu:%llu %n", &number, &fd, &device, &inode, &used) != 4)
            return {};
        at += used;
        if (number == static_cast<int>(hive) && isStagingFile(fd, device, inode))
            return {process == getpid() ? Stager::ThisProcess : Stager::ProcessForkedFrom, fd};
    }
    return {};
}

// Any hive staged, and by whom.
Stager anyHiveStaged()
{
    for (Hive hive : kHives)
        if (const Staging staging = stagedHive(hive); staging.stager != Stager::None)
            return staging.stager;
    return Stager::None;
}

// The entry of a staging file, with the file's device and inode.
bool stagedEntry(Hive hive, int fd, std::string& entry)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return false;
    entry = std::to_string(static_cast<int>(hive)) + ":" + std::to_string(fd) + ":" + std::to_string(info.st_dev) +
            ":" + std::to_string(info.st_ino);
    return true;
}

// This module's own mapping of a staging file's header, for the lifetime of
// the object.
class StagedHeaderMapping {
public:
    explicit StagedHeaderMapping(int fd)
        : mapped_(mmap(nullptr, sizeof(StagedHeader), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0))
    {
    }
    ~StagedHeaderMapping()
    {
        if (mapped_ != MAP_FAILED)
            munmap(mapped_, sizeof(StagedHeader));
    }
    StagedHeaderMapping(const StagedHeaderMapping&) = delete;
    StagedHeaderMapping& operator=(const StagedHeaderMapping&) = delete;

    // Null when the file could not be mapped.
    StagedHeader* header() const { return mapped_ == MAP_FAILED ? nullptr : static_cast<StagedHeader*>(mapped_); }

private:
    void* mapped_;
};

// A new staging file's lock, set up before any entry names the file.
bool setUpStagedLock(int fd)
{
    if (ftruncate(fd, kStagedImageAt) != 0)
        return false;
    const StagedHeaderMapping mapping(fd);
    if (!mapping.header())
        return false;
    pthread_mutexattr_t shared;
    pthread_mutexattr_init(&shared);
    pthread_mutexattr_setpshared(&shared, PTHREAD_PROCESS_SHARED);
    const bool made = pthread_mutex_init(&mapping.header()->lock, &shared) == 0;
    pthread_mutexattr_destroy(&shared);
    return made;
}

// Holds a staged hive's lock for the lifetime of the object.
class StagedLock {
public:
    explicit StagedLock(int fd) : mapping_(fd)
    {
        locked_ = mapping_.header() && pthread_mutex_lock(&mapping_.header()->lock) == 0;
    }
    ~StagedLock()
    {
        if (locked_)
            pthread_mutex_unlock(&mapping_.header()->lock);
    }
    StagedLock(const StagedLock&) = delete;
    StagedLock& operator=(const StagedLock&) = delete;

    bool locked() const { return locked_; }

private:
    StagedHeaderMapping mapping_;
    bool locked_ = false;
};

// The staged image's bytes as they are now; the caller holds the lock.
bool stagedBytes(int fd, std::vector<BYTE>& image)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size < kStagedImageAt || lseek(fd, kStagedImageAt, SEEK_SET) != kStagedImageAt)
        return false;
    image.resize(static_cast<size_t>(info.st_size - kStagedImageAt));
    return transferWhole(::read, fd, image.data(), image.size());
}

// An empty image stages a hive that had no file: an empty hive.
LONG readStagedHive(int fd, RegistryKeyNode& root)
{
    std::vector<BYTE> image;
    root = RegistryKeyNode();
    if (!stagedBytes(fd, image))
        return ERROR_READ_FAULT;
    if (image.empty() || parseHive(image, root))
        return ERROR_SUCCESS;
    root = RegistryKeyNode();
    return ERROR_BADDB;
}

LONG writeStagedHive(int fd, const std::vector<BYTE>& image)
{
    const bool written = lseek(fd, kStagedImageAt, SEEK_SET) == kStagedImageAt &&
                         transferWhole(::write, fd, image.data(), image.size()) &&
                         ftruncate(fd, kStagedImageAt + static_cast<off_t>(image.size())) == 0;
    return written ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

} // namespace

bool RegistryNameLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return folded(x) < folded(y); });
}

std::vector<BYTE> serializeHive(const RegistryKeyNode& root)
{
    std::vector<BYTE> payload;
    putKey(payload, root);
    std::vector<BYTE> image(kMagic, kMagic + sizeof(kMagic));
    putU32(image, static_cast<uint32_t>(payload.size()));
    putU32(image, checksum(payload.data(), payload.size()));
    image.insert(image.end(), payload.begin(), payload.end());
    return image;
}

bool parseHive(const std::vector<BYTE>& image, RegistryKeyNode& root)
{
    if (image.size() < kHeaderBytes || !std::equal(kMagic, kMagic + sizeof(kMagic), image.begin()))
        return false;
    PayloadReader header(image.data() + sizeof(kMagic), 8);
    uint32_t length = 0;
    uint32_t expected = 0;
    header.u32(length);
    header.u32(expected);
    const BYTE* payload = image.data() + kHeaderBytes;
    if (length != image.size() - kHeaderBytes || checksum(payload, length) != expected)
        return false;
    PayloadReader in(payload, length);
    root = RegistryKeyNode();
    return readKey(in, root, 0) && in.atEnd();
}

std::string registryFolder()
{
    if (const char* folder = std::getenv("KX_REGISTRY"); folder && *folder)
        return folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/velvra-registry";
    std::string home = homeFolder();
    return home.empty() ? home : home + "/.local/share/velvra-registry";
}

std::string hiveFilePath(Hive hive)
{
    std::string folder = registryFolder();
    return folder.empty() ? folder : folder + "/" + hiveFileName(hive);
}

LONG loadHive(Hive hive, std::shared_ptr<const RegistryKeyNode>& root)
{
    if (const Staging staging = stagedHive(hive); staging.stager == Stager::ThisProcess) {
        auto read = std::make_shared<RegistryKeyNode>();
        const StagedLock lock(staging.fd);
        const LONG status = lock.locked() ? readStagedHive(staging.fd, *read) : ERROR_READ_FAULT;
        root = read;
        return status;
    }
    const std::string path = hiveFilePath(hive);
    struct stat info {};
    if (path.empty() || (stat(path.c_str(), &info) != 0 && errno == ENOENT)) {
        root = std::make_shared<const RegistryKeyNode>();
        return ERROR_SUCCESS;
    }
    root = hiveCache().find(path, info);
    if (root)
        return ERROR_SUCCESS;
    auto read = std::make_shared<RegistryKeyNode>();
    const LONG status = readHiveFile(path, *read, info);
    root = read;
    if (status == ERROR_SUCCESS)
        hiveCache().keep(path, info, root);
    return status;
}

// The edit and what it stores, from the hive read as it is now.
LONG editImage(RegistryKeyNode& root, LONG status, const HiveEdit& edit, std::vector<BYTE>& image)
{
    bool changed = false;
    if (status == ERROR_SUCCESS)
        status = edit(root, changed);
    if (status != ERROR_SUCCESS || !changed)
        return status;
    image = serializeHive(root);
    return image.size() > kHeaderBytes + REGISTRY_MAX_HIVE_BYTES ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS;
}

// Inside a transaction the staged image is read and written, under the locks
// the transaction holds.
LONG updateStagedHive(int staged, const HiveEdit& edit)
{
    const StagedLock lock(staged);
    if (!lock.locked())
        return ERROR_WRITE_FAULT;
    RegistryKeyNode root;
    std::vector<BYTE> image;
    const LONG status = editImage(root, readStagedHive(staged, root), edit, image);
    return status != ERROR_SUCCESS || image.empty() ? status : writeStagedHive(staged, image);
}

LONG updateHive(Hive hive, const HiveEdit& edit)
{
    const Staging staging = stagedHive(hive);
    if (staging.stager == Stager::ThisProcess)
        return updateStagedHive(staging.fd, edit);
    // A process forked during a transaction holds the locks it inherited:
    // waiting for them would be waiting for itself.
    if (staging.stager == Stager::ProcessForkedFrom)
        return ERROR_WRITE_FAULT;
    std::string folder = registryFolder();
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return ERROR_WRITE_FAULT;
    const std::string path = hiveFilePath(hive);
    HiveLock lock(path);
    if (!lock.locked())
        return ERROR_WRITE_FAULT;
    RegistryKeyNode root;
    struct stat info {};
    std::vector<BYTE> image;
    const LONG status = editImage(root, readHiveFile(path, root, info), edit, image);
    return status != ERROR_SUCCESS || image.empty() ? status : replaceHiveFile(path, image);
}

// --- Transactions ------------------------------------------------------------

// One hive the transaction holds: its lock, the image it had and the staging
// file that holds its image now.
struct RegistryTransaction::StagedHive {
    std::string path;
    std::unique_ptr<HiveLock> lock;
    std::vector<BYTE> before;
    std::unique_ptr<FileDescriptor> image;
};

// A hive that cannot be read is not staged: every call on it fails as it
// does outside a transaction, and none writes it. A hive that can be but
// whose staging file cannot be made fails the whole transaction, which then
// holds nothing.
RegistryTransaction::RegistryTransaction()
{
    const std::string folder = registryFolder();
    if (const Stager stager = anyHiveStaged(); stager != Stager::None) {
        status_ = stager == Stager::ProcessForkedFrom ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
        return;
    }
    if (folder.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return;
    std::string entries = std::to_string(getpid());
    for (Hive hive : kHives) {
        StagedHive staged{hiveFilePath(hive), nullptr, {}, nullptr};
        std::string entry;
        if (!lockAndRead(staged))
            continue;
        if (!stage(staged) || !stagedEntry(hive, staged.image->get(), entry)) {
            status_ = ERROR_WRITE_FAULT;
            hives_.clear();
            return;
        }
        entries += " " + entry;
        hives_.push_back(std::move(staged));
    }
    if (!hives_.empty() && setenv(kStagedVariable, entries.c_str(), 1) != 0) {
        status_ = ERROR_NOT_ENOUGH_MEMORY;
        hives_.clear();
    }
}

RegistryTransaction::~RegistryTransaction()
{
    end();
}

bool RegistryTransaction::lockAndRead(StagedHive& staged)
{
    staged.lock = std::make_unique<HiveLock>(staged.path);
    if (!staged.lock->locked())
        return false;
    RegularFile file(staged.path);
    const bool missing = file.state() == RegularFile::State::Missing && file.error() == ENOENT;
    return missing || (file.isOpen() && file.readRest(staged.before, kHeaderBytes + REGISTRY_MAX_HIVE_BYTES));
}

bool RegistryTransaction::stage(StagedHive& staged)
{
    staged.image = std::make_unique<FileDescriptor>(makeStagingFile());
    const int fd = staged.image->get();
    return fd >= 0 && setUpStagedLock(fd) && writeStagedHive(fd, staged.before) == ERROR_SUCCESS;
}

LONG RegistryTransaction::commit()
{
    if (status_ != ERROR_SUCCESS)
        return status_;
    std::vector<std::unique_ptr<PreparedHive>> changed;
    for (const StagedHive& staged : hives_) {
        std::vector<BYTE> image;
        RegistryKeyNode root;
        const StagedLock lock(staged.image->get());
        if (!lock.locked() || !stagedBytes(staged.image->get(), image))
            return ERROR_READ_FAULT;
        if (image == staged.before)
            continue;
        if (!parseHive(image, root))
            return ERROR_BADDB;
        changed.push_back(std::make_unique<PreparedHive>(staged.path, image));
        if (!changed.back()->ready())
            return ERROR_WRITE_FAULT;
    }
    NamingSection section;
    if (!section.allowed())
        return ERROR_WRITE_FAULT;
    for (const auto& hive : changed)
        if (!hive->putInPlace())
            return ERROR_WRITE_FAULT;
    end();
    return ERROR_SUCCESS;
}

void RegistryTransaction::end()
{
    if (!hives_.empty())
        unsetenv(kStagedVariable);
    hives_.clear();
}
