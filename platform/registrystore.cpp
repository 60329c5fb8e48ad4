#include "platform/registrystore.h"

#include "platform/registry.h"
#include "platform/regularfile.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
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

// Repeats a read or a write until every byte is through.
template <class Byte, class Call>
bool transferWhole(Call call, int fd, Byte* data, size_t size)
{
    while (size > 0) {
        ssize_t n = call(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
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
    if (file.size() > kHeaderBytes + REGISTRY_MAX_HIVE_BYTES)
        return ERROR_BADDB;
    std::vector<BYTE> image(static_cast<size_t>(file.size()));
    if (!transferWhole(::read, file.descriptor(), image.data(), image.size()) || !parseHive(image, root)) {
        root = RegistryKeyNode();
        return ERROR_BADDB;
    }
    return ERROR_SUCCESS;
}

// Writes the image beside the hive file and renames it over the hive, so the
// hive file is always either the old image or the new one.
LONG replaceHiveFile(const std::string& path, const std::vector<BYTE>& image)
{
    const std::string temporary = path + ".new";
    bool written = false;
    {
        FileDescriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        written = file.get() >= 0 && transferWhole(::write, file.get(), image.data(), image.size()) &&
                  fsync(file.get()) == 0;
    }
    if (written && rename(temporary.c_str(), path.c_str()) == 0)
        return ERROR_SUCCESS;
    unlink(temporary.c_str());
    return ERROR_WRITE_FAULT;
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

LONG updateHive(Hive hive, const HiveEdit& edit)
{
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
    LONG status = readHiveFile(path, root, info);
    bool changed = false;
    if (status == ERROR_SUCCESS)
        status = edit(root, changed);
    if (status != ERROR_SUCCESS || !changed)
        return status;
    std::vector<BYTE> image = serializeHive(root);
    if (image.size() > kHeaderBytes + REGISTRY_MAX_HIVE_BYTES)
        return ERROR_NOT_ENOUGH_MEMORY;
    hiveCache().drop(path);
    return replaceHiveFile(path, image);
}
