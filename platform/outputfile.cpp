#include "platform/outputfile.h"

#include "platform/registrystore.h"
#include "platform/unnamedfile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The temporary files not yet committed, where a signal handler can find
// them: fixed storage, so that the handler allocates nothing and never reads
// a name that is being freed. A slot's name is written only inside a
// NamingSection, after its file was made and before it is pending; the
// handler reads it only once it is pending, after the sections have ended.
enum SlotState : int { kFree, kClaimed, kPending };
static_assert(std::atomic<int>::is_always_lock_free);

struct PendingSlot {
    std::atomic<int> state{kFree};
    char name[PATH_MAX];
};

PendingSlot pendingSlots[kMaxPendingOutputs];

// The index of a free slot, now claimed; -1 when all are taken.
int claimSlot()
{
    for (size_t i = 0; i < kMaxPendingOutputs; ++i) {
        int expected = kFree;
        if (pendingSlots[i].state.compare_exchange_strong(expected, kClaimed))
            return static_cast<int>(i);
    }
    return -1;
}

// Makes the name of the file just made the slot's pending temporary. A name
// too long for the slot is a name no file can have.
void record(int slot, const std::string& name)
{
    if (slot < 0 || name.size() >= sizeof pendingSlots[slot].name)
        return;
    std::memcpy(pendingSlots[slot].name, name.c_str(), name.size() + 1);
    pendingSlots[slot].state = kPending;
}

// The slot's temporary is gone or in place: the slot stays claimed, empty.
void retire(int slot)
{
    if (slot >= 0)
        pendingSlots[slot].state = kClaimed;
}

// A link at the target is written through, as an ordinary write would: the
// file it names is replaced, not the link.
std::string resolvedTarget(const std::string& path)
{
    std::error_code error;
    if (!fs::is_symlink(path, error))
        return path;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

// ".NAME.kx-PID-N" beside the target, a new N each time: hidden, and never
// the name of a file someone else made.
std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> serial{0};
    const fs::path path(target);
    return (path.parent_path() /
            ("." + path.filename().string() + ".kx-" + std::to_string(getpid()) + "-" + std::to_string(++serial)))
        .string();
}

// The most links the system follows in one name (past them opening fails with
// ELOOP), so that a walk of the name ends.
constexpr int kMaxLinks = 40;

// Every name that opening the path passes through, from the root on, each
// link followed where the system follows it; a name that does not exist is
// walked on as it is written.
std::vector<fs::path> namesOnTheWay(const std::string& path)
{
    std::vector<fs::path> names;
    // The parts still to walk, the next one last.
    std::vector<fs::path> parts;
    const auto walkNext = [&parts](const fs::path& relative) {
        for (auto part = relative.end(); part != relative.begin();)
            parts.push_back(*--part);
    };
    std::error_code error;
    walkNext(fs::absolute(path, error).relative_path());
    fs::path at = "/";
    int links = 0;
    while (!parts.empty()) {
        const fs::path part = parts.back();
        parts.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        names.push_back(at / part);
        const fs::path target = fs::read_symlink(names.back(), error);
        if (error) {
            at = names.back();
            continue;
        }
        if (++links > kMaxLinks)
            break;
        if (target.is_absolute())
            at = "/";
        walkNext(target.relative_path());
    }
    return names;
}

} // namespace

bool leadsThroughProc(const std::string& path)
{
    const std::vector<fs::path> names = namesOnTheWay(path);
    return std::any_of(names.begin(), names.end(), [](const fs::path& name) {
        struct statfs folder {};
        return statfs(name.parent_path().c_str(), &folder) == 0 && folder.f_type == PROC_SUPER_MAGIC;
    });
}

std::string resolvedOutputPath(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : canonical).string();
}

bool outputLiesInFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const fs::path file = resolvedOutputPath(path);
    const fs::path within = resolvedOutputPath(folder);
    return std::mismatch(within.begin(), within.end(), file.begin(), file.end()).first == within.end();
}

OutputFile::OutputFile(const std::string& path, Flush flush) : path_(path), flush_(flush)
{
    if (leadsThroughProc(path)) {
        refusal_ = "it leads through /proc to what the process has open, not to a file of its own";
        fail(EINVAL);
        return;
    }
    if (const std::string registry = registryFolder(); outputLiesInFolder(path, registry)) {
        refusal_ = "it lies in the registry folder " + registry;
        fail(EACCES);
        return;
    }
    target_ = resolvedTarget(path);
    struct stat info {};
    if (stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        refusal_ = "not a regular file";
        fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        return;
    }
    fd_ = openUnnamedFile(fs::path(target_).parent_path().string(), true, 0666);
    if (fd_ >= 0)
        return;
    if (unnamedFilesRefused(errno))
        openTemporary();
    else
        fail(errno);
}

OutputFile::~OutputFile()
{
    removeTemporary();
    if (slot_ >= 0)
        pendingSlots[slot_].state = kFree;
}

// The named file is made and recorded in one NamingSection: a handler that
// ends the process meanwhile, on any thread, waits until it can find it.
void OutputFile::openTemporary()
{
    slot_ = claimSlot();
    int error = 0;
    do {
        NamingSection section;
        if (!section.allowed()) {
            fail(EINTR);
            return;
        }
        std::string name = temporaryName(target_);
        fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        error = errno;
        if (fd_ >= 0) {
            record(slot_, name);
            temporary_ = std::move(name);
        }
    } while (fd_ < 0 && error == EEXIST);
    if (fd_ < 0)
        fail(error);
}

bool OutputFile::fail(int error)
{
    if (error_ == 0)
        error_ = error ? error : EIO;
    return false;
}

void OutputFile::removeTemporary()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    retire(slot_);
    temporary_.clear();
}

bool OutputFile::write(std::string_view bytes)
{
    while (!failed() && !bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return !failed();
}

bool OutputFile::commit()
{
    if (!failed() && flush_ == Flush::Each && fsync(fd_) != 0)
        fail(errno);
    if (!failed())
        putInPlace();
    // What is in place has no temporary name left; the rest goes.
    removeTemporary();
    return !failed();
}

// The unnamed file is linked in place; a named one, closed first so that a
// late write error shows, is renamed there.
bool OutputFile::putInPlace()
{
    if (!temporary_.empty() && close(std::exchange(fd_, -1)) != 0)
        return fail(errno);
    NamingSection section;
    if (!section.allowed())
        return fail(EINTR);
    const bool placed = temporary_.empty() ? linkIntoPlace(fd_, target_, temporaryName(target_))
                                           : rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!placed)
        return fail(errno);
    retire(slot_);
    temporary_.clear();
    return true;
}

std::string OutputFile::problem() const
{
    return path_ + ": " + (refusal_.empty() ? std::strerror(error_) : refusal_);
}

void removePendingOutputs()
{
    endNaming();
    for (PendingSlot& slot : pendingSlots)
        if (slot.state == kPending)
            unlink(slot.name);
}

bool writeWholeFile(const std::string& path, std::string_view text, std::string& problem, Flush flush)
{
    OutputFile file(path, flush);
    if (file.write(text) && file.commit())
        return true;
    problem = file.problem();
    return false;
}

bool flushFileSystem(const std::string& path, std::string& problem)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    const bool flushed = fd >= 0 && syncfs(fd) == 0;
    if (!flushed)
        problem = path + ": " + std::strerror(errno);
    if (fd >= 0)
        close(fd);
    return flushed;
}
