// The reader of files that outside input names (descriptions, projects,
// pictures, modules, videos): RegularFile, which decides on the kind of the
// file it opened, and namesRegularFile for a name handed on unopened.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// A file opened for reading that is a regular file. The kind that counts is
// the open file's, so no other file can take the name between the check and
// the reads. A name that is no regular file when asked is refused before it is
// opened, so that a device is not opened for nothing; one that becomes one
// meanwhile is opened without waiting or taking a terminal, then refused.
// Folders, FIFOs and devices are NotRegular; nothing is read from them.
class RegularFile {
public:
    enum class State { Open, Missing, NotRegular, Unreadable };

    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Missing: the path leads to nothing (ENOENT, ENOTDIR). Unreadable: it could
    // not be opened or examined, or a read failed.
    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open && fd_ >= 0; }
    // The errno of a missing or unreadable file; 0 otherwise.
    int error() const { return error_; }
    // What the system says of that errno.
    std::string problem() const;
    // The open file as it was when opened; zeroed when none was opened.
    const struct stat& status() const { return status_; }
    uint64_t size() const { return static_cast<uint64_t>(status_.st_size); }
    // -1 unless open.
    int descriptor() const { return fd_; }

    // Up to count bytes from where the last read ended; fewer only at the end of
    // the file or when reading fails (the state then says so).
    size_t read(void* buffer, size_t count);
    // Appends the rest of the file, as much as there is, to bytes (a string or a
    // vector of bytes); false, with bytes as far as read, when the rest is more
    // than maxBytes or a read fails. No more than maxBytes is set aside ahead.
    template <class Bytes>
    bool readRest(Bytes& bytes, size_t maxBytes);

    // Hands the descriptor over to the caller (to make a stream of it); the
    // object holds no file afterwards (isOpen false). -1 unless open.
    int release();

private:
    int fd_ = -1;
    State state_ = State::Open;
    int error_ = 0;
    struct stat status_ {};
};

template <class Bytes>
bool RegularFile::readRest(Bytes& bytes, size_t maxBytes)
{
    // The size the file had when opened, within the limit, comes in at once,
    // without the copies of a growing buffer; what it grew by since, by blocks.
    const size_t before = bytes.size();
    const auto opened = static_cast<size_t>(std::min<uint64_t>(size(), maxBytes));
    bytes.resize(before + opened);
    const size_t first = read(bytes.data() + before, opened);
    bytes.resize(before + first);
    if (!isOpen() || first < opened)
        return isOpen();
    char block[65536];
    for (;;) {
        const size_t got = read(block, sizeof block);
        bytes.insert(bytes.end(), block, block + got);
        if (bytes.size() - before > maxBytes || !isOpen())
            return false;
        if (got < sizeof block)
            return true;
    }
}

// A name that opens the file behind the descriptor again, whatever has become
// of the name it was opened by (its entry in /proc/self/fd): for a reader that
// takes a name, so that it reads the file that was checked.
std::string descriptorName(int fd);

// Whether the path names a regular file now, asked without opening it: for a
// name handed on to whoever opens it later. What is read goes through
// RegularFile, which decides on the open file.
bool namesRegularFile(const std::string& path);
