#include "platform/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The temporary files not yet committed, where a signal handler can find
// them: fixed storage, so that the handler allocates nothing and never reads
// a name that is being freed. A slot's name is written only while the slot
// is claimed and no removal has begun, and read only once it is pending.
enum SlotState : int { kFree, kClaimed, kPending };
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct PendingSlot {
    std::atomic<int> state{kFree};
    char name[PATH_MAX];
};

PendingSlot pendingSlots[kMaxPendingOutputs];
// Set by removePendingOutputs: no output begins after it.
std::atomic<bool> removing{false};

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

// Makes the name the pending temporary of the slot; false once the removal
// has begun. A name too long for the slot is a name no file can have.
bool publish(int slot, const std::string& name)
{
    if (slot < 0)
        return !removing;
    PendingSlot& pending = pendingSlots[slot];
    pending.state = kClaimed;
    if (removing)
        return false;
    if (name.size() < sizeof pending.name) {
        std::memcpy(pending.name, name.c_str(), name.size() + 1);
        pending.state = kPending;
    }
    return true;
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

// ".NAME.kx-PID-N" beside the target: hidden, and never the name of a file
// someone else made.
std::string temporaryName(const std::string& target, unsigned serial)
{
    const fs::path path(target);
    return (path.parent_path() /
            ("." + path.filename().string() + ".kx-" + std::to_string(getpid()) + "-" + std::to_string(serial)))
        .string();
}

} // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), target_(resolvedTarget(path))
{
    struct stat info {};
    if (stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        notRegular_ = true;
        fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        return;
    }
    static std::atomic<unsigned> serial{0};
    slot_ = claimSlot();
    do {
        temporary_ = temporaryName(target_, ++serial);
        if (!publish(slot_, temporary_)) {
            temporary_.clear();
            fail(EINTR);
            return;
        }
        fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd_ < 0 && errno == EEXIST);
    if (fd_ < 0) {
        fail(errno);
        temporary_.clear();
    }
}

OutputFile::~OutputFile()
{
    removeTemporary();
    if (slot_ >= 0)
        pendingSlots[slot_].state = kFree;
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
    if (!failed() && fsync(fd_) != 0)
        fail(errno);
    if (!failed()) {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0)
            fail(errno);
    }
    if (!failed() && rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno);
    if (failed()) {
        removeTemporary();
        return false;
    }
    retire(slot_);
    temporary_.clear();
    return true;
}

std::string OutputFile::problem() const
{
    return path_ + ": " + (notRegular_ ? "not a regular file" : std::strerror(error_));
}

void removePendingOutputs()
{
    removing = true;
    for (PendingSlot& slot : pendingSlots)
        if (slot.state == kPending)
            unlink(slot.name);
}

bool writeWholeFile(const std::string& path, std::string_view text, std::string& problem)
{
    OutputFile file(path);
    if (file.write(text) && file.commit())
        return true;
    problem = file.problem();
    return false;
}
